// The card emulator as a process of its own (card_emulator.exe beside this program),
// so that its sockets, threads and memory are not counted with the driver's. It
// listens on a random 127.x.y.z address, port 7117, with an RTD card in slot 1, and
// ends by its own run time should this program die first.
#pragma once

#include <windows.h>

#include <string>

namespace soak {

class EmulatorProcess {
 public:
  // Throws std::runtime_error when no emulator started within its deadline.
  explicit EmulatorProcess(int runSeconds);
  ~EmulatorProcess();
  EmulatorProcess(const EmulatorProcess&) = delete;
  EmulatorProcess& operator=(const EmulatorProcess&) = delete;

  const std::string& Address() const { return address_; }

 private:
  bool Start(const std::wstring& program, const std::string& address, int runSeconds, std::string* output);
  void Stop();

  PROCESS_INFORMATION process_{};
  HANDLE output_ = nullptr;  // the read end of the emulator's stdout and stderr
  std::string address_;
};

}  // namespace soak
