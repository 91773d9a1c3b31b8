// The registration program's four commands. Each reads all it needs before it writes
// anything, and the master store is written last, whole, by one Serialize: a failure
// leaves the store as it was, and install undoes the COM registration it made when the
// store cannot be written.
#pragma once

#include "registration/portable/exit_code.h"
#include "registration/portable/registration_command.h"
#include "registration/registration_output.h"

namespace registration {

class DriverLibrary;
class MasterStore;

class RegistrationProgram {
 public:
  explicit RegistrationProgram(RegistrationOutput& output) : output_(output) {}

  // Runs the command on the calling thread, which must have entered COM.
  ExitCode Run(const RegistrationCommand& command);

 private:
  void Install(const std::wstring& dll);
  void Uninstall(const std::wstring& dll);
  void Add(const std::wstring& dll);
  // The driver's values read and its module added to the store in memory, then written;
  // `registerServer`: the COM server registered first (install), undone if the write fails.
  void AddModule(const std::wstring& dll, bool registerServer);
  void RegisterThenSave(DriverLibrary& driver, const std::wstring& dll, MasterStore& store);
  void Remove();
  void RemoveModule();
  void Say(const std::string& line);

  RegistrationOutput& output_;
};

}  // namespace registration
