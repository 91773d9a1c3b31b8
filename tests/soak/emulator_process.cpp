/*
 * Runs card_emulator.exe as a child process on a random loopback address for as long as the object
 * lives. The constructor makes up to three attempts; in each, Start launches the child with its
 * output on a pipe and reads until the ready text, the child's end or the deadline. Stop ends the
 * child and resets the handles, so it serves both a failed attempt and the destructor.
 */
#include "tests/soak/emulator_process.h"

#include <random>
#include <stdexcept>

namespace soak {
namespace {

constexpr DWORD kStartDeadlineMs = 20000;
constexpr int kAttempts = 3;

std::wstring ProgramBesideThis() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  // With no separator, npos + 1 wraps to 0 and the folder is empty, leaving the bare program name.
  return folder.substr(0, folder.find_last_of(L"\\/") + 1) + L"card_emulator.exe";
}

std::string RandomLoopback() {
  std::random_device seed;
  std::uniform_int_distribution<int> octet(1, 254);
  return "127." + std::to_string(octet(seed)) + "." + std::to_string(octet(seed)) + "." +
         std::to_string(octet(seed));
}

}  // namespace

EmulatorProcess::EmulatorProcess(int runSeconds) {
  const std::wstring program = ProgramBesideThis();
  std::string output;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (Start(program, RandomLoopback(), runSeconds, &output)) return;
    // Needed after the last attempt too: the destructor does not run when the constructor throws.
    Stop();
  }
  throw std::runtime_error("the card emulator did not start: " + output);
}

EmulatorProcess::~EmulatorProcess() { Stop(); }

// Ready once it prints "listening on"; gone when it ends first (an address taken).
bool EmulatorProcess::Start(const std::wstring& program, const std::string& address, int runSeconds,
                            std::string* output) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE write = nullptr;
  if (!CreatePipe(&output_, &write, &inherit, 0)) return false;
  // Only the write end is meant for the child; the read end stays with this process.
  SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
  std::wstring line = L"\"" + program + L"\" --address " + std::wstring(address.begin(), address.end()) +
                      L" --slot 1 --run-seconds " + std::to_wstring(runSeconds);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = write;
  startup.hStdError = write;
  BOOL made = CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                             nullptr, &startup, &process_);
  // While this process held a write end, the pipe would not break when the child ended, and the
  // loop below would wait out its deadline.
  CloseHandle(write);
  if (!made) {
    *output = "cannot start card_emulator.exe beside this program (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  output->clear();
  const ULONGLONG deadline = GetTickCount64() + kStartDeadlineMs;
  while (GetTickCount64() < deadline) {
    DWORD available = 0;
    if (!PeekNamedPipe(output_, nullptr, 0, nullptr, &available, nullptr)) return false;  // it ended
    if (available == 0) {
      Sleep(20);
      continue;
    }
    char buffer[512];
    DWORD got = 0;
    if (!ReadFile(output_, buffer, sizeof buffer < available ? sizeof buffer : available, &got, nullptr)) return false;
    output->append(buffer, got);
    // Searches all output so far, since one read may end in the middle of the phrase.
    if (output->find("listening on") != std::string::npos) {
      address_ = address;
      return true;
    }
  }
  return false;
}

void EmulatorProcess::Stop() {
  if (process_.hProcess != nullptr) {
    TerminateProcess(process_.hProcess, 0);
    // TerminateProcess does not wait for the process to end; this does, for at most ten seconds.
    WaitForSingleObject(process_.hProcess, 10000);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }
  if (output_ != nullptr) CloseHandle(output_);
  // With the handles reset, a second Stop does nothing.
  process_ = PROCESS_INFORMATION{};
  output_ = nullptr;
}

}  // namespace soak
