// The package's custom actions. Every entry point catches everything: an exception must
// never cross into the installer.
#include <windows.h>
#include <msi.h>
#include <msiquery.h>

#include <exception>

#include "install_log.h"
#include "prerequisites.h"
#include "registration_run.h"

namespace {

template <class Body>
UINT guarded(MSIHANDLE install, const wchar_t* action, Body body) {
  try {
    return body();
  } catch (const std::exception&) {
  } catch (...) {
  }
  qorb_setup::InstallLog(install).error(std::wstring(L"QORBRTDSimulator: the package's action ") +
                                        action + L" failed unexpectedly");
  return ERROR_INSTALL_FAILURE;
}

}  // namespace

// Immediate, before any change: the install goes on only when this returns success.
extern "C" UINT __stdcall CheckPrerequisites(MSIHANDLE install) {
  return guarded(install, L"CheckPrerequisites", [&] {
    std::wstring problem = qorb_setup::prerequisite_problem(qorb_setup::read_setup_facts(install));
    if (problem.empty()) return static_cast<UINT>(ERROR_SUCCESS);
    qorb_setup::InstallLog(install).error(problem);
    return static_cast<UINT>(ERROR_INSTALL_FAILURE);
  });
}

// Deferred: the registration program with the CustomActionData's arguments; its failure
// fails the install.
extern "C" UINT __stdcall RunRegistration(MSIHANDLE install) {
  return guarded(install, L"RunRegistration", [&] {
    return qorb_setup::run_registration(install, qorb_setup::Failure::kError);
  });
}

// Deferred, for an uninstall and for the rollbacks: the same, but its failure is a warning
// in the log and the run goes on. An uninstall must always complete: a product that cannot
// be removed can never be upgraded either, since an upgrade runs the old version's
// uninstall.
extern "C" UINT __stdcall RunRegistrationOrWarn(MSIHANDLE install) {
  try {
    return qorb_setup::run_registration(install, qorb_setup::Failure::kWarning);
  } catch (...) {
  }
  qorb_setup::InstallLog(install).info(
      L"QORBRTDSimulator: warning: the package's action RunRegistrationOrWarn failed unexpectedly");
  return ERROR_SUCCESS;
}
