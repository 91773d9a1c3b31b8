/* Imports a DLL that cannot be found, so Wine cannot start it: its runner must say so. */
__declspec(dllimport) int absent_probe_answer(void);

int main(void) { return absent_probe_answer() == 42 ? 0 : 1; }
