/* A DLL that the unstartable probe imports and that is never put where Wine looks for it. */
__declspec(dllexport) int absent_probe_answer(void) { return 42; }
