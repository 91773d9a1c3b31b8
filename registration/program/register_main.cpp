// QORBRTDSimulatorRegister: adds the driver's software module to the master IVI
// Configuration Store and removes it, with the registration of the driver's COM server,
// through the Configuration Server's published API (see registration/).
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <string>
#include <vector>

#include "registration/portable/failure_line.h"
#include "registration/portable/registration_command.h"
#include "registration/registration_program.h"

namespace {

class ConsoleOutput : public registration::RegistrationOutput {
 public:
  void Progress(const std::string& line) override { std::fputs(line.c_str(), stdout); }
  // On the standard output with the progress: an installer logs it and goes on.
  void Warning(const std::string& line) override { std::fputs(line.c_str(), stdout); }
  void Failure(const std::string& line) override { std::fputs(line.c_str(), stderr); }
};

// COM for the calling thread while it lives.
class ComApartment {
 public:
  ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  HRESULT Result() const { return result_; }

 private:
  HRESULT result_;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  using namespace registration;
  const std::vector<std::wstring> arguments(argv + 1, argv + argc);
  RegistrationCommand command;
  std::string reason;
  if (!ParseRegistrationCommand(arguments, &command, &reason)) {
    std::fprintf(stderr, "QORBRTDSimulatorRegister: %s\n%s", reason.c_str(), UsageText());
    return ToInt(ExitCode::kUsage);
  }
  ConsoleOutput output;
  ComApartment apartment;
  if (FAILED(apartment.Result())) {
    output.Failure(FailureLine("starting COM", static_cast<std::uint32_t>(apartment.Result()), ""));
    return ToInt(ExitCode::kServerFailed);
  }
  return ToInt(RegistrationProgram(output).Run(command));
}
