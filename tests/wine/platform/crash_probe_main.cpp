// Writes through a null pointer: its test passes only when the crash is reported.
int main() {
  volatile int* volatile p = nullptr;
  *p = 1;
  return 0;
}
