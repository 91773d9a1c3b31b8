// The registration program's failures, as a table: each with its exit code and its one
// line "QORBRTDSimulatorRegister: <what failed>: 0x%08X <text>", and the store unchanged.
#include <gtest/gtest.h>

#include <functional>

#include "registration_fixture.h"
#include "tests/paths/loaded_dll.h"

namespace qorb::test {
namespace {

using registration::Action;
using registration::ExitCode;

struct FailureCase {
  const char* name;
  bool withServer;
  std::function<void(RegistrationFixture&)> arrange;
  Action action;
  bool withDll;
  ExitCode code;
  const char* lineStart;  // the line up to the code
  const char* codeText;   // " 0x...." or a prefix of it
};

const std::wstring kMissingDll = L"C:\\no such folder\\QORBRTDSimulator.dll";

std::vector<FailureCase> Cases() {
  auto nothing = [](RegistrationFixture&) {};
  auto missingStore = [](RegistrationFixture& f) { f.NameMasterStore(f.Scratch(L"missing.store")); };
  auto noLocation = [](RegistrationFixture& f) { f.NameMasterStore(L""); };
  auto brokenStore = [](RegistrationFixture& f) { f.WriteMasterStore("[NoSuchKind x]\nthis is no store\n"); };
  return {
      {"no server, add", false, nothing, Action::kAdd, true, ExitCode::kNoServer,
       "QORBRTDSimulatorRegister: creating the Configuration Server's store object: ", "0x80040154"},
      {"no server, install", false, nothing, Action::kInstall, true, ExitCode::kNoServer,
       "QORBRTDSimulatorRegister: creating the Configuration Server's store object: ", "0x80040154"},
      {"no server, remove", false, nothing, Action::kRemove, false, ExitCode::kNoServer,
       "QORBRTDSimulatorRegister: creating the Configuration Server's store object: ", "0x80040154"},
      {"store file missing, add", true, missingStore, Action::kAdd, true, ExitCode::kStoreNotReadable,
       "QORBRTDSimulatorRegister: reading the master store ", "0x800412"},
      {"store file missing, remove", true, missingStore, Action::kRemove, false, ExitCode::kStoreNotReadable,
       "QORBRTDSimulatorRegister: reading the master store ", "0x800412"},
      {"store file not a store, install", true, brokenStore, Action::kInstall, true, ExitCode::kStoreNotReadable,
       "QORBRTDSimulatorRegister: reading the master store ", "0x800412"},
      {"no master location, add", true, noLocation, Action::kAdd, true, ExitCode::kStoreNotReadable,
       "QORBRTDSimulatorRegister: reading the master store", "0x800412"},
      {"driver DLL missing, add", true, nothing, Action::kAdd, false, ExitCode::kDriverFailed,
       "QORBRTDSimulatorRegister: loading the driver DLL C:\\no such folder\\QORBRTDSimulator.dll: ", "0x8007007E"},
      {"driver DLL missing, install", true, nothing, Action::kInstall, false, ExitCode::kDriverFailed,
       "QORBRTDSimulatorRegister: loading the driver DLL C:\\no such folder\\QORBRTDSimulator.dll: ", "0x8007007E"},
  };
}

TEST(RegistrationFailures, TableOfFailures) {
  for (const FailureCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    RegistrationFixture fixture(c.withServer);
    std::string why;
    ASSERT_TRUE(fixture.Ready(&why)) << why;
    c.arrange(fixture);
    const std::string before = fixture.MasterStoreText();
    const RegistrationRun run =
        fixture.RunLibrary(c.action, c.withDll ? RegistrationFixture::DriverDll() : kMissingDll);
    EXPECT_EQ(run.exitCode, registration::ToInt(c.code)) << run.out << run.err;
    EXPECT_EQ(run.err.rfind(c.lineStart, 0), 0u) << run.err;
    EXPECT_NE(run.err.find(std::string(": ") + c.codeText), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_EQ(fixture.MasterStoreText(), before);
    EXPECT_FALSE(DriverClassRegistered());
  }
}

// A store that cannot be written: the store stays as it was, and install takes back the
// registration it made.
TEST(RegistrationFailures, StoreNotWritable) {
  for (const Action action : {Action::kAdd, Action::kInstall}) {
    SCOPED_TRACE(action == Action::kAdd ? "add" : "install");
    RegistrationFixture fixture;
    std::string why;
    ASSERT_TRUE(fixture.Ready(&why)) << why;
    const std::string before = fixture.MasterStoreText();
    StandInFault fault(L"Serialize", TestFaultKind::kReturnWithInfo, static_cast<HRESULT>(0x80041202));
    ASSERT_EQ(fault.Result(), S_OK) << fault.LoadFailure();
    const RegistrationRun run = fixture.RunLibrary(action, RegistrationFixture::DriverDll());
    EXPECT_EQ(run.exitCode, registration::ToInt(ExitCode::kStoreNotWritable)) << run.out << run.err;
    EXPECT_EQ(run.err.rfind("QORBRTDSimulatorRegister: writing the master store ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("(Serialize): 0x80041202"), std::string::npos) << run.err;
    EXPECT_EQ(fixture.MasterStoreText(), before);
    EXPECT_FALSE(DriverClassRegistered());
  }
}

// The built program: its exit codes and lines reach its caller.
TEST(RegistrationFailures, ProgramExitCodes) {
  RegistrationFixture fixture(false);
  std::string why;
  ASSERT_TRUE(fixture.Ready(&why)) << why;
  RegistrationRun run = fixture.RunProgram(L"");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("usage: QORBRTDSimulatorRegister install DLL"), std::string::npos) << run.err;
  run = fixture.RunProgram(L"frobnicate");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  run = fixture.RunProgram(L"add \"" + RegistrationFixture::DriverDll() + L"\"");
  EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
  EXPECT_EQ(run.err.rfind("QORBRTDSimulatorRegister: creating the Configuration Server's store object: 0x80040154", 0),
            0u)
      << run.err;
  run = fixture.RunProgram(L"add \"" + kMissingDll + L"\"");
  EXPECT_EQ(run.exitCode, 5) << run.out << run.err;
}

// Uninstall where no Configuration Server is registered says so and unregisters the DLL.
TEST(RegistrationFailures, UninstallWithoutServerUnregisters) {
  RegistrationFixture fixture(false);
  std::string why;
  ASSERT_TRUE(fixture.Ready(&why)) << why;
  HMODULE driver = LoadServerDll(RegistrationFixture::DriverDll(), &why);
  ASSERT_NE(driver, nullptr) << why;
  auto registerServer =
      reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(reinterpret_cast<void*>(GetProcAddress(driver, "DllRegisterServer")));
  ASSERT_NE(registerServer, nullptr) << "no DllRegisterServer";
  ASSERT_EQ(registerServer(), S_OK);
  FreeLibrary(driver);
  ASSERT_TRUE(DriverClassRegistered());
  const RegistrationRun run = fixture.RunLibrary(Action::kUninstall, RegistrationFixture::DriverDll());
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("no IVI Configuration Server is registered"), std::string::npos) << run.out;
  EXPECT_FALSE(DriverClassRegistered());
}

}  // namespace
}  // namespace qorb::test
