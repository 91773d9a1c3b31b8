#include "driver_registration.h"

#include <objbase.h>

#include <string>

#include "qorb_rtd_simulator.h"
#include "tests/paths/windows_path.h"

namespace {

::testing::Environment* const registration =
    ::testing::AddGlobalTestEnvironment(new DriverRegistration);

bool DriverClassKeyExists() {
  wchar_t clsid[40] = L"";
  StringFromGUID2(CLSID_QORBRTDSimulator, clsid, 40);
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, (std::wstring(L"CLSID\\") + clsid).c_str(), 0, KEY_READ,
                    &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

}  // namespace

void DriverRegistration::SetUp() {
  if (DriverClassKeyExists()) return;
  // As regsvr32 loads a server: the DLLs beside it are found first.
  const std::wstring path = qorb::test::WindowsPath(QORB_DRIVER_DLL);
  dll_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  const DWORD error = GetLastError();
  ASSERT_NE(dll_, nullptr) << "cannot load " << path << ": error " << error;
  const ServerCall registerServer = Entry("DllRegisterServer");
  ASSERT_NE(registerServer, nullptr) << path << " exports no DllRegisterServer";
  const HRESULT hr = registerServer();
  ASSERT_EQ(hr, S_OK) << "DllRegisterServer of " << path << " failed";
  registered_ = true;
}

void DriverRegistration::TearDown() {
  if (registered_) {
    const ServerCall unregisterServer = Entry("DllUnregisterServer");
    EXPECT_EQ(unregisterServer != nullptr ? unregisterServer() : E_FAIL, S_OK);
    registered_ = false;
  }
  if (dll_ != nullptr) FreeLibrary(dll_);
  dll_ = nullptr;
}

DriverRegistration::ServerCall DriverRegistration::Entry(const char* name) const {
  return reinterpret_cast<ServerCall>(reinterpret_cast<void*>(GetProcAddress(dll_, name)));
}
