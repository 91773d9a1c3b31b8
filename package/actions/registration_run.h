// Runs the driver's registration program for a deferred action, as CustomActionData
// describes it: "VERB|PROGRAM|DRIVER_DLL", VERB one of the registration program's install,
// uninstall, upgrade-uninstall, rollback-install and rollback-repair. Its standard output
// goes to the installer's log line by line; a failure (exit status other than 0, or no end
// within the deadline) is reported with its standard error as the installer's error.
#pragma once
#include <windows.h>
#include <msi.h>

namespace qorb_setup {

// The deadline for one run of the registration program.
constexpr DWORD kRegistrationDeadlineMs = 120 * 1000;

UINT run_registration(MSIHANDLE install);

}  // namespace qorb_setup
