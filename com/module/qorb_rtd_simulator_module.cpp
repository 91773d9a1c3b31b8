#include "com/module/qorb_rtd_simulator_module.h"

#include <cwchar>

#include "com/module/app_id.h"
#include "qorb_rtd_simulator.h"

namespace {

// "user" in any case, compared up to and including its terminator, so that a longer
// text that begins with it does not match.
bool IsUserCommandLine(const wchar_t* command_line) {
  return command_line != nullptr && _wcsnicmp(command_line, L"user", 5) == 0;
}

}  // namespace

CQORBRTDSimulatorModule::CQORBRTDSimulatorModule(const ComObjectMapEntry* objects, size_t count)
    : ComModule({objects, count, &kQorbAppId, kAppIdScript}),
      library_id_(LIBID_QORBRTDSimulatorLib) {}

HRESULT CQORBRTDSimulatorModule::Install(BOOL install, const wchar_t* command_line) {
  if (IsUserCommandLine(command_line)) SetPerUserRegistration();
  if (!install) return UnregisterServer(true);
  const HRESULT hr = RegisterServer(true);
  if (FAILED(hr)) {
    UnregisterServer(true);
    return hr;
  }
  return S_OK;
}
