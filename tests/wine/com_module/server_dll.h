// A COM server DLL loaded into the test: its entry points, its path, and
// regsvr32 runs on it.
#pragma once

#include <windows.h>

#include <string>

namespace qorb::test {

// Full Windows paths of the driver DLL and of the test servers (the driver's module
// with small stand-in classes; the broken one lacks the driver class's script),
// backslash-separated.
std::wstring DriverDllPath();
std::wstring TestServerDllPath();
std::wstring BrokenServerDllPath();
// The stand-in IVI driver type library that the driver's interfaces build on.
std::wstring IviTypeLibDllPath();

class ServerDll {
 public:
  using CanUnloadNow = HRESULT(STDAPICALLTYPE*)();
  using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  using Install = HRESULT(STDAPICALLTYPE*)(BOOL, const wchar_t*);
  using RegisterServer = HRESULT(STDAPICALLTYPE*)();

  explicit ServerDll(const std::wstring& path);
  ~ServerDll();
  ServerDll(const ServerDll&) = delete;
  ServerDll& operator=(const ServerDll&) = delete;

  bool loaded() const { return module_ != nullptr; }
  // Why the DLL is not loaded, for a failure message: its path and the system's error.
  const std::string& LoadFailure() const { return loadFailure_; }
  // The path the DLL reports for itself (what registration writes).
  std::wstring LoadedPath() const;

  HRESULT DllCanUnloadNow() const;
  HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) const;
  HRESULT DllInstall(BOOL install, const wchar_t* command_line) const;
  HRESULT DllRegisterServer() const;
  HRESULT DllUnregisterServer() const;

 private:
  template <class F>
  F Entry(const char* name) const {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }
  std::wstring path_;
  std::string loadFailure_;  // before module_, whose load fills it
  HMODULE module_ = nullptr;
};

// True when no module of that path is loaded in this process.
bool IsUnloaded(const std::wstring& path);

// Runs "regsvr32 <arguments> <path>" silently; its exit code, or -1 when it did not
// run or end within a minute.
int RunRegsvr32(const std::wstring& arguments, const std::wstring& path);

}  // namespace qorb::test
