/* Linked into every Windows program of the build tree. Before main, it makes the program's
 * output unbuffered, so that a program that dies early still leaves all it printed in the
 * file its runner reads, and it creates the file QORB_STARTED_FILE names, by which the
 * runner (tools/wine-program.sh) tells a program that Wine could not start from one that
 * died before it printed anything. The tag below lets the runner see that a program does. */
#include <windows.h>
#include <stdio.h>

__attribute__((used)) static const char qorb_program_start_tag[] = "qorb-program-start";

static void __attribute__((constructor)) qorb_program_started(void) {
  static wchar_t path[32768];
  DWORD length;
  HANDLE file;

  setvbuf(stdout, NULL, _IONBF, 0);
  setvbuf(stderr, NULL, _IONBF, 0);
  length = GetEnvironmentVariableW(L"QORB_STARTED_FILE", path, sizeof path / sizeof path[0]);
  if (length == 0 || length >= sizeof path / sizeof path[0]) return;
  file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}
