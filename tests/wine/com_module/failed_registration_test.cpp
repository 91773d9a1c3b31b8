// Registration that fails part-way (a server whose driver class script is missing):
// DllRegisterServer stops at the failure and undoes nothing; DllInstall undoes it
// through an unregistration.
#include <gtest/gtest.h>

#include <windows.h>

#include "qorb_rtd_simulator.h"
#include "tests/wine/com_module/server_dll.h"
#include "tests/wine/com_module/server_footprint.h"

namespace qorb::test {
namespace {

class FailedRegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.loaded()); }

  bool Exists(const std::wstring& path) const {
    HKEY key = nullptr;
    if (RegOpenKeyExW(roots_.machine(), path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
      return false;
    RegCloseKey(key);
    return true;
  }
  bool TypeLibraryRegistered() const {
    return Exists(L"TypeLib\\" + RegistryForm(LIBID_QORBRTDSimulatorLib));
  }

  const std::wstring app_id_ = L"AppID\\" + AppIdText();
  const std::wstring channel_ = L"CLSID\\" + RegistryForm(CLSID_QORBRTDSimulatorChannel);
  const std::wstring driver_ = L"CLSID\\" + RegistryForm(CLSID_QORBRTDSimulator);
  ClassesRoots roots_;
  RegistryGuard guard_{roots_};
  ServerDll server_{BrokenServerDllPath()};
};

TEST_F(FailedRegistrationTest, RegisterServerStopsAtTheFailure) {
  EXPECT_TRUE(FAILED(server_.DllRegisterServer()));
  // The steps before the failure stay done; none after it ran.
  EXPECT_TRUE(Exists(app_id_));
  EXPECT_TRUE(Exists(channel_));
  EXPECT_TRUE(Exists(L"QORBRTDSimulator.Channel"));
  EXPECT_FALSE(Exists(driver_));
  EXPECT_FALSE(TypeLibraryRegistered());
}

TEST_F(FailedRegistrationTest, InstallUnregistersAfterAFailure) {
  const HRESULT registered = server_.DllRegisterServer();
  guard_.Clear();
  // The same failure, and the channel class's script taken back again.
  EXPECT_EQ(server_.DllInstall(TRUE, nullptr), registered);
  EXPECT_FALSE(Exists(channel_));
  EXPECT_FALSE(Exists(L"QORBRTDSimulator.Channel"));
  EXPECT_FALSE(Exists(L"QORBRTDSimulator.Channel.1"));
  EXPECT_FALSE(Exists(driver_));
  EXPECT_FALSE(TypeLibraryRegistered());
}

}  // namespace
}  // namespace qorb::test
