/*
 * Registers the driver server once for the whole test program and takes the registration back at
 * the end. GoogleTest runs SetUp before the first test and TearDown after the last, and the DLL
 * stays loaded between them because both call its exports.
 */
#include "driver_registration.h"

#include <objbase.h>

#include <string>

#include "qorb_rtd_simulator.h"
#include "tests/paths/loaded_dll.h"
#include "tests/paths/windows_path.h"

namespace {

::testing::Environment* const registration =
    ::testing::AddGlobalTestEnvironment(new DriverRegistration);

// The buffer of 40 holds the 38 characters of a braced GUID and its terminator.
const std::wstring& DriverClassKey() {
  static const std::wstring key = [] {
    wchar_t clsid[40] = L"";
    StringFromGUID2(CLSID_QORBRTDSimulator, clsid, 40);
    return std::wstring(L"CLSID\\") + clsid;
  }();
  return key;
}

bool DriverClassKeyExists() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, DriverClassKey().c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

}  // namespace

void DriverRegistration::SetUp() {
  // A fatal failure leaves SetUp here, before registered_ is set, so TearDown does not unregister
  // a class this run did not register.
  ASSERT_FALSE(DriverClassKeyExists())
      << "the test's prefix holds a driver class key before the run registers the driver: "
         "the prefix is not the run's own fresh one";
  const std::wstring path = qorb::test::WindowsPath(QORB_DRIVER_DLL);
  std::string failure;
  dll_ = qorb::test::LoadServerDll(path, &failure);
  ASSERT_NE(dll_, nullptr) << failure;
  const ServerCall registerServer = Entry("DllRegisterServer");
  ASSERT_NE(registerServer, nullptr) << qorb::test::Utf8Path(path) << " exports no DllRegisterServer";
  const HRESULT hr = registerServer();
  registered_ = true;  // what a failed registration wrote is taken back too
  ASSERT_EQ(hr, S_OK) << "DllRegisterServer of " << qorb::test::Utf8Path(path) << " failed";
}

void DriverRegistration::TearDown() {
  if (registered_) {
    const ServerCall unregisterServer = Entry("DllUnregisterServer");
    // A missing export counts as E_FAIL, so it fails the check instead of calling through null.
    EXPECT_EQ(unregisterServer != nullptr ? unregisterServer() : E_FAIL, S_OK);
    EXPECT_FALSE(DriverClassKeyExists());
    registered_ = false;
  }
  // Freed last, since the unregister function lives in this DLL.
  if (dll_ != nullptr) FreeLibrary(dll_);
  dll_ = nullptr;
}

DriverRegistration::ServerCall DriverRegistration::Entry(const char* name) const {
  return reinterpret_cast<ServerCall>(reinterpret_cast<void*>(GetProcAddress(dll_, name)));
}
