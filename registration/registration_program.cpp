/*
 * Carries out a parsed command by joining the driver library, the master store and the module
 * writer, and turns the outcome into output lines and an exit code. Installing and adding let a
 * RegistrationFailure travel up to Run, which prints it and returns its code. Uninstalling catches
 * such failures at each part and prints them as warnings, so the next part still runs and the
 * command ends with kDone. The store is changed in memory first, and a Save that succeeds comes
 * before any line that reports a module as added, updated or removed.
 */
#include "registration/registration_program.h"

#include <new>
#include <vector>

#include "registration/com_call_error.h"
#include "registration/driver_library.h"
#include "registration/master_store.h"
#include "registration/portable/failure_line.h"
#include "registration/registration_failure.h"
#include "registration/registration_keys.h"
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

// Puts the consequence first and the failed step in brackets, then the result and its text:
// "warning: <what> (<step>): 0x80040154 <text>" for a class that is not registered.
void RegistrationProgram::Warn(const std::string& what, const RegistrationFailure& failure) {
  output_.Warning(FailureLine("warning: " + what + " (" + failure.what() + ")",
                              static_cast<std::uint32_t>(failure.Result()), failure.Text()));
}

// Both rollback commands reuse the ordinary paths: a repair's rollback is an install, a first
// install's rollback an uninstall. They differ only in the line said beforehand.
ExitCode RegistrationProgram::Run(const RegistrationCommand& command) {
  try {
    switch (command.action) {
      case Action::kInstall: Install(command.dllPath); break;
      case Action::kRollbackRepair:
        Say("rolling back a repair: the COM registration and the software module are kept or made again");
        Install(command.dllPath);
        break;
      case Action::kUninstall: Uninstall(command.dllPath, false); break;
      case Action::kRollbackInstall:
        Say("rolling back a first install: what it made is taken away");
        Uninstall(command.dllPath, false);
        break;
      case Action::kUpgradeUninstall: Uninstall(command.dllPath, true); break;
      case Action::kAdd: WriteModule(command.dllPath, false); break;
      case Action::kRemove: RemoveModule(); break;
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

void RegistrationProgram::Install(const std::wstring& dll) { WriteModule(dll, true); }

void RegistrationProgram::WriteModule(const std::wstring& dll, bool registerServer) {
  // The driver is loaded and its values are read before the store is opened, so a DLL that cannot
  // be used ends the command with neither the registry nor the store changed.
  DriverLibrary driver(dll);
  const ModuleValues& values = driver.ReadValues();
  Say("read " + Describe(values));
  MasterStore store;
  Say("read the master store " + Utf8(store.Location()));
  // Changes the store object in memory only. The result tells whether the module was already
  // there, and serves just to word the last line.
  const bool inPlace = SoftwareModuleWriter(store).Write(values);
  if (registerServer) {
    RegisterThenSave(driver, dll, store);
  } else {
    store.Save();
  }
  Say((inPlace ? "updated the software module " : "added the software module ") + Utf8(values.prefix) +
      (inPlace ? " in place in " : " to ") + Utf8(store.Location()));
}

void RegistrationProgram::RegisterThenSave(DriverLibrary& driver, const std::wstring& dll,
                                           MasterStore& store) {
  // Registered before: a failure below leaves that registration as it found it.
  const bool registeredBefore = driver.ClassRegistered();
  // When this throws, Save is not reached and the store file stays as it was.
  driver.Register();
  Say("registered the COM server " + Utf8(dll));
  try {
    store.Save();
  } catch (const RegistrationFailure&) {
    if (registeredBefore) {
      Say("the store could not be written: the COM registration made before this run is kept");
    } else {
      // A failed undo gets a failure line of its own and is not passed on, so that it cannot take
      // the place of the store failure.
      try {
        driver.Unregister();
        Say("the store could not be written: the COM registration was undone");
      } catch (const RegistrationFailure& undo) {
        output_.Failure(FailureLine(undo.what(), static_cast<std::uint32_t>(undo.Result()), undo.Text()));
      }
    }
    // Rethrows the failure of Save, so Run prints it and the exit code is that of the store,
    // whether or not the undo worked.
    throw;
  }
}

void RegistrationProgram::RemoveModule() {
  MasterStore store;
  Say("read the master store " + Utf8(store.Location()));
  std::vector<std::wstring> released;
  // With no such module the command returns without Save: the file is not rewritten, and the
  // command still succeeds.
  if (!SoftwareModuleWriter(store).Remove(kModuleName, &released)) {
    Say("the master store holds no software module " + Utf8(kModuleName) + ": nothing to remove");
    return;
  }
  store.Save();
  // Said after Save, so the lines speak of changes that have reached the file.
  for (const std::wstring& session : released) {
    Say("set the software module of the driver session " + Utf8(session) + " to none");
  }
  Say("removed the software module " + Utf8(kModuleName) + " from " + Utf8(store.Location()));
}

void RegistrationProgram::TakeModule() {
  const std::string what = "the software module " + Utf8(kModuleName) + " was not removed";
  // Checked first so that a machine without the server gets a plain reason. The failure built here
  // is never thrown; it only carries the code and text to Warn.
  if (!MasterStore::ServerRegistered()) {
    Warn(what, RegistrationFailure(ExitCode::kNoServer, "no IVI Configuration Server is registered",
                                   REGDB_E_CLASSNOTREG, ""));
    return;
  }
  try {
    // The catch turns a store that cannot be read or written into a warning, which lets Uninstall
    // go on to the COM registration.
    RemoveModule();
  } catch (const RegistrationFailure& failure) {
    Warn(what, failure);
  }
}

void RegistrationProgram::TakeRegistration(const std::wstring& dll) {
  try {
    // Loading is inside the try as well: a missing or damaged DLL leads to the removal by registry
    // keys below, just as a failed Unregister does.
    DriverLibrary driver(dll);
    driver.Unregister();
    Say("unregistered the COM server " + Utf8(dll));
    return;
  } catch (const RegistrationFailure& failure) {
    Warn("the driver DLL could not unregister itself: its registry keys are taken away without it", failure);
  }
  // Reached only after the DLL's own way failed. Keys kept for another file are reported as
  // progress, and only failed removals become warnings.
  const RegistrationKeys::Result result = RegistrationKeys(dll).Remove();
  for (const std::string& line : result.removed) Say("took away " + line);
  for (const std::string& line : result.kept) Say("kept " + line);
  for (const RegistrationKeys::Problem& problem : result.problems) {
    Warn("the COM registration was not all taken away",
         RegistrationFailure(ExitCode::kDriverFailed, problem.what, problem.hr, ErrorTextOf(problem.hr)));
  }
}

void RegistrationProgram::Uninstall(const std::wstring& dll, bool keepModule) {
  if (keepModule) {
    Say("an upgrade: the software module " + Utf8(kModuleName) + " is left to the version that replaces this one");
  } else {
    // The module goes first, and TakeModule handles its own RegistrationFailure, so the
    // registration below is taken away even when the module could not be.
    TakeModule();
  }
  TakeRegistration(dll);
}

}  // namespace registration
