/* msvc_session_client NAME [OPTIONS]: opens a session of the driver on the resource or
 * logical name NAME (with OPTIONS, when given, as its option string), closes it, and
 * prints "opened NAME" and exits 0; else prints the driver's error and exits 1.
 *
 * Built by the package tests with clang for the Microsoft ABI and linked by lld-link
 * against the installed header and import library (Include, Lib_x64\msc), as a user of
 * that toolchain builds. There is no Microsoft C runtime on the build machine, so the
 * program uses none: its own entry point, kernel32 for its input and output. */
#include <QORBRTDSimulator.h>

__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, unsigned long size,
                                              unsigned long* written, void* overlapped);
__declspec(dllimport) char* __stdcall GetCommandLineA(void);
__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

#define STD_OUTPUT_HANDLE ((unsigned long)-11)

static unsigned long length_of(const char* text) {
  unsigned long n = 0;
  while (text[n]) ++n;
  return n;
}

static void say(const char* text) {
  unsigned long written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, length_of(text), &written, 0);
}

/* The next argument of a command line whose arguments hold no quotes inside them. */
static char* next_argument(char** cursor) {
  char* p = *cursor;
  char* start;
  while (*p == ' ' || *p == '\t') ++p;
  if (!*p) return 0;
  if (*p == '"') {
    start = ++p;
    while (*p && *p != '"') ++p;
  } else {
    start = p;
    while (*p && *p != ' ' && *p != '\t') ++p;
  }
  if (*p) *p++ = '\0';
  *cursor = p;
  return start;
}

void start(void) {
  char* cursor = GetCommandLineA();
  char* name;
  char* options;
  ViSession vi = 0;
  ViStatus status;
  ViStatus code = 0;
  ViChar message[256];
  next_argument(&cursor); /* the program */
  name = next_argument(&cursor);
  options = next_argument(&cursor);
  if (!name) {
    say("usage: msvc_session_client NAME [OPTIONS]\n");
    ExitProcess(2);
  }
  status = options ? QORBRTDSimulator_InitWithOptions(name, VI_FALSE, VI_FALSE, options, &vi)
                   : QORBRTDSimulator_init(name, VI_FALSE, VI_FALSE, &vi);
  if (status < 0) {
    /* The failed Initialize's own description, else the status's text. */
    message[0] = '\0';
    if (QORBRTDSimulator_GetError(VI_NULL, &code, (ViInt32)sizeof message, message) < 0 || !message[0])
      QORBRTDSimulator_error_message(VI_NULL, status, message);
    say("cannot open ");
    say(name);
    say(": ");
    say(message);
    say("\n");
    ExitProcess(1);
  }
  QORBRTDSimulator_close(vi);
  say("opened ");
  say(name);
  say("\n");
  ExitProcess(0);
}
