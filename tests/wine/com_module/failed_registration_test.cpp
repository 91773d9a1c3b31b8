// Registration that fails part-way (a server whose driver class script is missing, a
// registry write that fails): DllRegisterServer stops at the failure and undoes nothing;
// DllInstall undoes it through an unregistration, which leaves no key of the server.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>

#include "qorb_rtd_simulator.h"
#include "tests/wine/com_module/server_dll.h"
#include "tests/wine/com_module/server_footprint.h"

namespace qorb::test {
namespace {

class FailedRegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.loaded()) << server_.LoadFailure(); }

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
  // The same failure, and the channel class's script and the AppID taken back again,
  // although the unregistration of the missing script fails too.
  EXPECT_EQ(server_.DllInstall(TRUE, nullptr), registered);
  EXPECT_FALSE(Exists(channel_));
  EXPECT_FALSE(Exists(L"QORBRTDSimulator.Channel"));
  EXPECT_FALSE(Exists(L"QORBRTDSimulator.Channel.1"));
  EXPECT_FALSE(Exists(driver_));
  EXPECT_FALSE(TypeLibraryRegistered());
  EXPECT_FALSE(Exists(app_id_));
  EXPECT_FALSE(Exists(L"AppID\\QORBRTDSimulator.dll"));
}

// The write of the type library's neutral-locale entry fails (its locale key is
// volatile, and a lasting key cannot go below it): the library's registration has
// written its own keys by then, and DllInstall's unregistration takes all of them back,
// the locale key that named no file with them.
TEST(FailedTypeLibraryWrite, InstallLeavesNoKeyOfTheServer) {
  ClassesRoots roots;
  RegistryGuard guard{roots};
  const std::set<std::string> machine_before = Surroundings(roots.machine());
  ServerDll server{DriverDllPath()};
  ASSERT_TRUE(server.loaded()) << server.LoadFailure();
  const std::wstring version = L"TypeLib\\" + RegistryForm(LIBID_QORBRTDSimulatorLib) + L"\\3.d";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(roots.machine(), version.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyExW(roots.machine(), (version + L"\\0").c_str(), 0, nullptr,
                            REG_OPTION_VOLATILE, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);

  EXPECT_EQ(server.DllInstall(TRUE, nullptr), HRESULT_FROM_WIN32(ERROR_CHILD_MUST_BE_VOLATILE));
  for (HKEY root : roots.All()) {
    EXPECT_LINES(ScriptLines(root), std::set<std::string>());
    EXPECT_LINES(TypeLibraryLines(root), std::set<std::string>());
  }
  EXPECT_LINES(Surroundings(roots.machine()), machine_before);
}

}  // namespace
}  // namespace qorb::test
