// Entry routine and COM entry points of the driver DLL. Each entry point hands
// over to the module object and lets no exception out. Registration and
// unregistration include the type library.
#include <windows.h>
#include <unknwn.h>

#include "com/module/qorb_rtd_simulator_module.h"
#include "platform/com_support/com_exception_guard.h"

// A module that could not make its locks must not serve anything: the DLL refuses
// to load.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH && !TheModule().IsInitialized()) return FALSE;
  return TRUE;
}

STDAPI DllCanUnloadNow() {
  return ComGuardedCall([] { return TheModule().CanUnloadNow(); });
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return ComGuardedCall([&] { return TheModule().GetClassObject(clsid, iid, out); });
}

STDAPI DllInstall(BOOL install, const wchar_t* command_line) {
  return ComGuardedCall([&] { return TheModule().Install(install, command_line); });
}

STDAPI DllRegisterServer() {
  return ComGuardedCall([] { return TheModule().RegisterServer(true); });
}

STDAPI DllUnregisterServer() {
  return ComGuardedCall([] { return TheModule().UnregisterServer(true); });
}
