/*
 * Turns one CustomActionData string into a command line, runs it with both output streams
 * captured, and maps the outcome to the installer's return code. run_registration parses the data
 * into a Request and hands it to run_program, which starts the process, waits up to the deadline
 * and logs what it printed. Unsuccessful ends go through fail, where the Failure value picks
 * between an error and a logged warning that returns success.
 */
#include "registration_run.h"

#include <msiquery.h>

#include <string>
#include <vector>

#include "install_log.h"
#include "install_property.h"
#include "pipe_reader.h"

namespace qorb_setup {

namespace {

struct Request {
  std::wstring arguments, program, dll;
};

// The program's arguments are words of lower-case letters and '-': they need no quoting.
bool plain_words(const std::wstring& text) {
  if (text.empty() || text.front() == L' ' || text.back() == L' ') return false;
  for (wchar_t c : text) {
    if (!((c >= L'a' && c <= L'z') || c == L'-' || c == L' ')) return false;
  }
  // Words are parted by single blanks only: "a -b" passes, while two blanks in a row are refused.
  return text.find(L"  ") == std::wstring::npos;
}

// "ARGUMENTS|PROGRAM|DLL", paths as the installer resolved them, which hold no '|' or '"'
// (Windows allows neither in a path).
bool parse_request(const std::wstring& data, Request* request) {
  // Without a first bar, second becomes npos too, so one test refuses both zero and one bar; a
  // third bar is refused as well. "a|b|c" gives first = 1 and second = 3, hence the parts "a", "b"
  // and "c".
  size_t first = data.find(L'|');
  size_t second = first == std::wstring::npos ? first : data.find(L'|', first + 1);
  if (second == std::wstring::npos || data.find(L'|', second + 1) != std::wstring::npos) return false;
  request->arguments = data.substr(0, first);
  request->program = data.substr(first + 1, second - first - 1);
  request->dll = data.substr(second + 1);
  if (!plain_words(request->arguments) || request->program.empty() || request->dll.empty()) return false;
  // run_program puts both paths between quotes, so a quote inside one would end that argument
  // early.
  return request->program.find(L'"') == std::wstring::npos && request->dll.find(L'"') == std::wstring::npos;
}

// The program's output as text: UTF-8 when it is valid UTF-8, the ANSI code page otherwise.
std::wstring as_text(const std::string& bytes) {
  if (bytes.empty()) return {};
  // The order matters: strict UTF-8 goes first, where a malformed byte makes the size 0 and moves
  // the loop on to the ANSI code page.
  for (UINT code_page : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
    DWORD flags = code_page == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    int size = MultiByteToWideChar(code_page, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (size <= 0) continue;
    std::wstring text(size, L'\0');
    MultiByteToWideChar(code_page, flags, bytes.data(), static_cast<int>(bytes.size()), &text[0], size);
    return text;
  }
  return {};
}

// Splits at line feeds and drops lines left empty after trimming: "a\r\n\nb" gives "a" and "b". A
// last line without a line feed ends at the text's size, which also ends the loop.
std::vector<std::wstring> lines_of(const std::wstring& text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == L'\r' || line.back() == L' ')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Closes the handles on each way out of run_program, exceptions included. They begin as null, so
// leaving before the process has started closes nothing.
class ProcessHandles {
 public:
  ProcessHandles() = default;
  ~ProcessHandles() {
    if (info.hThread) CloseHandle(info.hThread);
    if (info.hProcess) CloseHandle(info.hProcess);
  }
  ProcessHandles(const ProcessHandles&) = delete;
  ProcessHandles& operator=(const ProcessHandles&) = delete;
  PROCESS_INFORMATION info = {};
};

std::wstring system_error_text(DWORD code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in buffer, hence the
  // cast and the LocalFree. IGNORE_INSERTS leaves placeholders such as %1 alone, since no
  // arguments are passed for them.
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text(buffer ? buffer : L"", length);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
  return text;
}

// The run's end when it did not succeed: TEXT is the install's error, or a warning in the
// log when the run must not fail.
UINT fail(const InstallLog& log, Failure failure, const std::wstring& text) {
  if (failure == Failure::kWarning) {
    // One prefix: the texts made here start with it already.
    const std::wstring prefix = L"QORBRTDSimulator: ";
    const bool prefixed = text.compare(0, prefix.size(), prefix) == 0;
    log.info(prefix + L"warning: " + (prefixed ? text.substr(prefix.size()) : text) + L"; going on without it");
    return ERROR_SUCCESS;
  }
  log.error(text);
  return ERROR_INSTALL_FAILURE;
}

UINT run_program(const InstallLog& log, const Request& request, Failure failure) {
  std::wstring command = L"\"" + request.program + L"\" " + request.arguments + L" \"" + request.dll + L"\"";
  log.info(L"QORBRTDSimulator: running " + command);
  PipeReader out, err;
  if (!out.ok() || !err.ok()) return fail(log, failure, L"QORBRTDSimulator: cannot make pipes for " + command);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = out.child_end();
  startup.hStdError = err.child_end();
  // CreateProcessW may write into its command line, so it gets a modifiable copy with its own
  // terminator.
  std::vector<wchar_t> line(command.begin(), command.end());
  line.push_back(L'\0');
  ProcessHandles process;
  // Handle inheritance must be TRUE, or the child could not use the pipe ends set in startup.
  if (!CreateProcessW(request.program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &process.info)) {
    // Read at once, before building the message makes other calls that could replace the code.
    DWORD code = GetLastError();
    return fail(log, failure, L"QORBRTDSimulator: cannot start " + request.program + L": " + system_error_text(code));
  }
  // Both readers start before the wait: a child that fills a pipe nobody drains blocks in its
  // write and would sit there until the deadline.
  out.start();
  err.start();
  bool timed_out = WaitForSingleObject(process.info.hProcess, kRegistrationDeadlineMs) != WAIT_OBJECT_0;
  if (timed_out) {
    // TerminateProcess returns before the process is gone, so a second wait gives it up to ten
    // seconds to end.
    TerminateProcess(process.info.hProcess, 1);
    WaitForSingleObject(process.info.hProcess, 10 * 1000);
  }
  // Starts as a failure, so that an exit code that cannot be read does not pass for success.
  DWORD status = 1;
  GetExitCodeProcess(process.info.hProcess, &status);
  for (const std::wstring& text : lines_of(as_text(out.finish(5000)))) log.info(text);
  // Error lines are held back until the status is known: with status 0 they are plain log lines,
  // otherwise they become the failure's text.
  std::vector<std::wstring> errors = lines_of(as_text(err.finish(5000)));
  if (timed_out)
    return fail(log, failure, L"QORBRTDSimulator: " + command + L" did not finish within " +
                                  std::to_wstring(kRegistrationDeadlineMs / 60000) + L" minutes and was stopped");
  if (status == 0) {
    for (const std::wstring& text : errors) log.info(text);
    return ERROR_SUCCESS;
  }
  std::wstring text;
  // fail takes a single text, so the lines are joined with line feeds. A program that exits with 3
  // and prints no error gets the "failed with exit status 3" text instead.
  for (const std::wstring& e : errors) text += (text.empty() ? L"" : L"\n") + e;
  if (text.empty()) text = L"QORBRTDSimulator: " + command + L" failed with exit status " + std::to_wstring(status);
  return fail(log, failure, text);
}

}  // namespace

UINT run_registration(MSIHANDLE install, Failure failure) {
  InstallLog log(install);
  // Declared outside the try block because the handler names its arguments.
  Request request;
  if (!parse_request(install_property(install, L"CustomActionData"), &request))
    return fail(log, failure, L"QORBRTDSimulator: the package's registration step was given no valid command");
  try {
    return run_program(log, request, failure);
  } catch (...) {
    return fail(log, failure, L"QORBRTDSimulator: running the registration program (" + request.arguments +
                                  L") failed unexpectedly");
  }
}

}  // namespace qorb_setup
