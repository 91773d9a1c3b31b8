// The configuration server stand-in of this build registered for the benchmark's process,
// with a store file that holds the driver's software module, as a machine with a
// configuration store has it: every Initialize then opens and reads that store.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <stdexcept>
#include <string>

#include "platform/com_support/com_ptr.h"
#include "tests/paths/windows_path.h"

namespace bench {

// Swaps in a configuration store for as long as one object lives: the constructor registers a
// class factory, writes the store file and points an environment variable at it, and the
// destructor undoes these three in reverse order. COM must already be started on the thread and
// must outlast the object.
class ConfigStoreRegistration {
 public:
  ConfigStoreRegistration() {
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    HMODULE module = LoadLibraryW(qorb::test::WindowsPath(QORB_CONFIG_STANDIN_DLL).c_str());
    // A failed load and a missing export both leave get null, so the one check below covers them.
    auto get = module ? reinterpret_cast<GetClassObject>(
                            reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")))
                      : nullptr;
    ComPtr<IClassFactory> factory;
    // The null test comes first, so get is never called through a null pointer; cookie_ keeps the
    // registration for the destructor to revoke.
    if (get == nullptr || FAILED(get(kStoreClass, IID_IClassFactory, factory.OutVoid())) ||
        FAILED(CoRegisterClassObject(kStoreClass, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                     &cookie_))) {
      throw std::runtime_error("cannot register the configuration server stand-in for this process");
    }
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    file_ = std::wstring(folder) + L"qorb_bench.store";
    HANDLE out = CreateFileW(file_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    const char text[] = "[SoftwareModule QORBRTDSimulator]\nPrefix = QORBRTDSimulator\n";
    DWORD written = 0;
    if (out != INVALID_HANDLE_VALUE) {
      // The size less 1 keeps the string's terminating null out of the file.
      WriteFile(out, text, sizeof text - 1, &written, nullptr);
      CloseHandle(out);
    }
    SetEnvironmentVariableW(kLocationVariable, file_.c_str());
  }
  ~ConfigStoreRegistration() {
    SetEnvironmentVariableW(kLocationVariable, nullptr);
    DeleteFileW(file_.c_str());
    CoRevokeClassObject(cookie_);
  }
  // A copy would revoke the same cookie and delete the same file a second time.
  ConfigStoreRegistration(const ConfigStoreRegistration&) = delete;
  ConfigStoreRegistration& operator=(const ConfigStoreRegistration&) = delete;

 private:
  static constexpr CLSID kStoreClass = {0xEBC90D48, 0x10D2, 0x4E40, {0xAE, 0x35, 0xC9, 0x93, 0xE1, 0x27, 0xB8, 0x15}};
  static constexpr const wchar_t* kLocationVariable = L"IVICONFIG_STANDIN_PROCESS_DEFAULT";
  DWORD cookie_ = 0;
  std::wstring file_;
};

}  // namespace bench
