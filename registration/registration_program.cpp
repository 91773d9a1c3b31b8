#include "registration/registration_program.h"

#include <new>

#include "registration/com_call_error.h"
#include "registration/driver_library.h"
#include "registration/master_store.h"
#include "registration/portable/failure_line.h"
#include "registration/registration_failure.h"
#include "registration/software_module_writer.h"

namespace registration {

namespace {

std::string Describe(const ModuleValues& values) {
  return "driver " + Utf8(values.prefix) + " (" + Utf8(values.modulePath64) + "), models " +
         Utf8(values.supportedModels) + ", " + Utf8(kDriverApiName) + " " + std::to_string(values.apiMajor) + "." +
         std::to_string(values.apiMinor);
}

}  // namespace

void RegistrationProgram::Say(const std::string& line) { output_.Progress(line + "\n"); }

ExitCode RegistrationProgram::Run(const RegistrationCommand& command) {
  try {
    switch (command.action) {
      case Action::kInstall: Install(command.dllPath); break;
      case Action::kUninstall: Uninstall(command.dllPath); break;
      case Action::kAdd: Add(command.dllPath); break;
      case Action::kRemove: Remove(); break;
    }
    return ExitCode::kDone;
  } catch (const RegistrationFailure& failure) {
    output_.Failure(FailureLine(failure.what(), static_cast<std::uint32_t>(failure.Result()), failure.Text()));
    return failure.Code();
  } catch (const std::bad_alloc&) {
    output_.Failure(FailureLine("running the command", static_cast<std::uint32_t>(E_OUTOFMEMORY), "out of memory"));
    return ExitCode::kServerFailed;
  }
}

void RegistrationProgram::Add(const std::wstring& dll) { AddModule(dll, false); }

void RegistrationProgram::Install(const std::wstring& dll) { AddModule(dll, true); }

void RegistrationProgram::AddModule(const std::wstring& dll, bool registerServer) {
  DriverLibrary driver(dll);
  const ModuleValues& values = driver.ReadValues();
  Say("read " + Describe(values));
  MasterStore store;
  Say("read the master store " + Utf8(store.Location()));
  SoftwareModuleWriter(store).Add(values);
  if (registerServer) {
    RegisterThenSave(driver, dll, store);
  } else {
    store.Save();
  }
  Say("added the software module " + Utf8(values.prefix) + " to " + Utf8(store.Location()));
}

void RegistrationProgram::RegisterThenSave(DriverLibrary& driver, const std::wstring& dll,
                                           MasterStore& store) {
  // Registered before: a failure below leaves that registration as it found it.
  const bool registeredBefore = driver.ClassRegistered();
  driver.Register();
  Say("registered the COM server " + Utf8(dll));
  try {
    store.Save();
  } catch (const RegistrationFailure&) {
    if (!registeredBefore) {
      try {
        driver.Unregister();
        Say("the store could not be written: the COM registration was undone");
      } catch (const RegistrationFailure& undo) {
        output_.Failure(FailureLine(undo.what(), static_cast<std::uint32_t>(undo.Result()), undo.Text()));
      }
    }
    throw;
  }
}

void RegistrationProgram::RemoveModule() {
  MasterStore store;
  Say("read the master store " + Utf8(store.Location()));
  if (!SoftwareModuleWriter(store).Remove(kModuleName)) {
    Say("the master store holds no software module " + Utf8(kModuleName) + ": nothing to remove");
    return;
  }
  store.Save();
  Say("removed the software module " + Utf8(kModuleName) + " from " + Utf8(store.Location()));
}

void RegistrationProgram::Remove() { RemoveModule(); }

void RegistrationProgram::Uninstall(const std::wstring& dll) {
  if (MasterStore::ServerRegistered()) {
    RemoveModule();
  } else {
    Say("no IVI Configuration Server is registered: no software module to remove");
  }
  DriverLibrary driver(dll);
  driver.Unregister();
  Say("unregistered the COM server " + Utf8(dll));
}

}  // namespace registration
