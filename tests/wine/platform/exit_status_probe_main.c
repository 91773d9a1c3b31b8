/* Ends with an exception's status whose low byte is above 128 (0xC0000094, an integer
   division by zero): its runner must report that status, not a signal. */
#include <stdio.h>
#include <windows.h>

int main(void) {
  puts("exit-status-probe: ending with 0xC0000094");
  fflush(stdout);
  ExitProcess(0xC0000094u);
}
