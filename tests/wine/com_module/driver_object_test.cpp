// The registered driver DLL, as users install it, makes working driver objects: by
// ProgID and by class identifier, each opens a session in simulation and answers a
// property read through its interfaces; the DLL stays busy while one lives.
#include <gtest/gtest.h>

#include <objbase.h>

#include "platform/com_support/com_ptr.h"
#include "qorb_rtd_simulator.h"
#include "tests/wine/com_module/server_dll.h"
#include "tests/wine/com_module/server_footprint.h"
#include "tests/wine/com_module/working_driver.h"

namespace qorb::test {
namespace {

using CanUnloadNow = HRESULT(STDAPICALLTYPE*)();

class DriverObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(registrar_.loaded()) << registrar_.LoadFailure();
    ASSERT_EQ(registrar_.DllRegisterServer(), S_OK);
    ASSERT_HRESULT_SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  }
  // COM unloads the driver DLL here while this thread lives on: nothing of the driver
  // may run when the thread ends (a crash then fails the whole program).
  void TearDown() override {
    CoFreeUnusedLibrariesEx(0, 0);
    CoUninitialize();
  }

  // DllCanUnloadNow of the driver DLL as COM loaded it.
  static HRESULT DriverCanUnloadNow() {
    HMODULE loaded = GetModuleHandleW(DriverDllPath().c_str());
    if (loaded == nullptr) return E_FAIL;
    auto entry = reinterpret_cast<CanUnloadNow>(
        reinterpret_cast<void*>(GetProcAddress(loaded, "DllCanUnloadNow")));
    return entry ? entry() : E_FAIL;
  }

  ClassesRoots roots_;
  RegistryGuard guard_{roots_};
  ServerDll registrar_{DriverDllPath()};
};

TEST_F(DriverObjectTest, MadeByProgIdAndByClassIdentifier) {
  CLSID by_name{};
  ASSERT_HRESULT_SUCCEEDED(CLSIDFromProgID(L"QORBRTDSimulator.QORBRTDSimulator", &by_name));
  const CLSID* const classes[] = {&by_name, &CLSID_QORBRTDSimulator};
  for (const CLSID* clsid : classes) {
    ComPtr<IQORBRTDSimulator> driver;
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(*clsid, nullptr, CLSCTX_INPROC_SERVER,
                                              IID_IQORBRTDSimulator, driver.OutVoid()));
    ExpectWorkingDriver(driver.Get());
  }
}

TEST_F(DriverObjectTest, DriverDllIsBusyWhileAnObjectLives) {
  ComPtr<IQORBRTDSimulator> driver;
  ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_QORBRTDSimulator, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IQORBRTDSimulator, driver.OutVoid()));
  EXPECT_EQ(DriverCanUnloadNow(), S_FALSE);
  driver.Reset();
  EXPECT_EQ(DriverCanUnloadNow(), S_OK);
}

}  // namespace
}  // namespace qorb::test
