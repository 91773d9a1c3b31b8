// The registration program's commands. Install and add read all they need before they
// write anything, and the master store is written last, whole, by one Serialize: a
// failure leaves the store as it was, and install undoes the COM registration it made
// when the store cannot be written. The uninstall commands do every part they can and
// succeed: each part they cannot do is a warning line with its reason.
#pragma once

#include <string>

#include "registration/portable/exit_code.h"
#include "registration/portable/registration_command.h"
#include "registration/registration_output.h"

namespace registration {

class DriverLibrary;
class MasterStore;
class RegistrationFailure;

class RegistrationProgram {
 public:
  explicit RegistrationProgram(RegistrationOutput& output) : output_(output) {}

  // Runs the command on the calling thread, which must have entered COM.
  ExitCode Run(const RegistrationCommand& command);

 private:
  void Install(const std::wstring& dll);
  // The module taken away unless `keepModule`, then the COM registration.
  void Uninstall(const std::wstring& dll, bool keepModule);
  // The driver's values read and its module written to the store in memory, then saved;
  // `registerServer`: the COM server registered first (install), undone if the write fails.
  void WriteModule(const std::wstring& dll, bool registerServer);
  void RegisterThenSave(DriverLibrary& driver, const std::wstring& dll, MasterStore& store);
  void RemoveModule();
  void TakeModule();
  void TakeRegistration(const std::wstring& dll);
  void Say(const std::string& line);
  void Warn(const std::string& what, const RegistrationFailure& failure);

  RegistrationOutput& output_;
};

}  // namespace registration
