/*
 * Loads a COM server DLL into the test process, calls its exports by name and runs regsvr32 on a
 * DLL in a separate process. Each Dll... method looks its export up afresh through Entry and
 * returns the Missing code when there is none. A ServerDll holds one load reference until it is
 * destroyed, so IsUnloaded can turn true for its path only after that.
 */
#include "tests/wine/com_module/server_dll.h"

#include "tests/paths/loaded_dll.h"
#include "tests/paths/windows_path.h"

namespace qorb::test {

namespace {

HRESULT Missing() { return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND); }

}  // namespace

std::wstring DriverDllPath() { return WindowsPath(QORB_DRIVER_DLL); }
std::wstring TestServerDllPath() { return WindowsPath(QORB_TEST_SERVER_DLL); }
std::wstring BrokenServerDllPath() { return WindowsPath(QORB_BROKEN_SERVER_DLL); }
std::wstring IviTypeLibDllPath() { return WindowsPath(QORB_IVI_TYPELIB_DLL); }

ServerDll::ServerDll(const std::wstring& path)
    : path_(path), module_(LoadServerDll(path, &loadFailure_)) {}

ServerDll::~ServerDll() {
  if (module_) FreeLibrary(module_);
}

// Check loaded() first: for a null module GetModuleFileNameW gives the path of the running
// executable.
std::wstring ServerDll::LoadedPath() const {
  wchar_t path[MAX_PATH * 2] = {};
  const DWORD length = GetModuleFileNameW(module_, path, MAX_PATH * 2);
  return std::wstring(path, length);
}

HRESULT ServerDll::DllCanUnloadNow() const {
  auto f = Entry<CanUnloadNow>("DllCanUnloadNow");
  return f ? f() : Missing();
}

HRESULT ServerDll::DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) const {
  auto f = Entry<GetClassObject>("DllGetClassObject");
  return f ? f(clsid, iid, out) : Missing();
}

HRESULT ServerDll::DllInstall(BOOL install, const wchar_t* command_line) const {
  auto f = Entry<Install>("DllInstall");
  return f ? f(install, command_line) : Missing();
}

HRESULT ServerDll::DllRegisterServer() const {
  auto f = Entry<RegisterServer>("DllRegisterServer");
  return f ? f() : Missing();
}

HRESULT ServerDll::DllUnregisterServer() const {
  // Shares the RegisterServer type because both exports take nothing and return an HRESULT.
  auto f = Entry<RegisterServer>("DllUnregisterServer");
  return f ? f() : Missing();
}

// GetModuleHandleW adds no reference, so asking does not keep the DLL loaded.
bool IsUnloaded(const std::wstring& path) { return GetModuleHandleW(path.c_str()) == nullptr; }

int RunRegsvr32(const std::wstring& arguments, const std::wstring& path) {
  // Quoted so that a path with spaces stays one argument. The string is a local copy because
  // CreateProcessW may write to its command line buffer.
  std::wstring command = L"regsvr32.exe /s " + arguments + L" \"" + path + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return -1;
  // Stays -1 on a timeout: the process is ended with code 1, but that code is not read back.
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
    GetExitCodeProcess(process.hProcess, &code);
  else
    TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

}  // namespace qorb::test
