// Runs the driver's registration program for a deferred action, as CustomActionData
// describes it: "ARGUMENTS|PROGRAM|DRIVER_DLL", run as `"PROGRAM" ARGUMENTS "DRIVER_DLL"`
// (ARGUMENTS plain words: lower-case letters and '-'), so that the package's tables show
// each command as it runs. Its standard output and standard error go to the installer's log
// line by line. A failure (exit status other than 0, no start, or no end within the
// deadline) is, as the caller says, the installer's error or a warning in the log.
#pragma once
#include <windows.h>
#include <msi.h>

namespace qorb_setup {

// The deadline for one run of the registration program, past which it is stopped. It may be
// writing the master store, which every driver on the machine shares, so the deadline is
// far beyond any write of it (a store of a few hundred kilobytes, seconds on the slowest
// disk or share): a run still going then is hung, not slow.
constexpr DWORD kRegistrationDeadlineMs = 10 * 60 * 1000;

enum class Failure {
  kError,    // the install fails with the program's error
  kWarning,  // logged; the run goes on (an uninstall, a rollback)
};

UINT run_registration(MSIHANDLE install, Failure failure);

}  // namespace qorb_setup
