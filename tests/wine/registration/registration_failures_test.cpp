// The registration program's failures, as a table: each with its exit code and its one
// line "QORBRTDSimulatorRegister: <what failed>: 0x%08X <text>", and the store unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include "registration_fixture.h"
#include "tests/paths/loaded_dll.h"

namespace qorb::test {
namespace {

using registration::ExitCode;

// One row of the failure table. `arrange` acts on a fixture that is already set up, and the
// store's text is taken after it, so whatever it writes belongs to the state the run must leave
// alone. With `withDll` false the run is handed kMissingDll in place of the built driver.
struct FailureCase {
  const char* name;
  bool withServer;
  std::function<void(RegistrationFixture&)> arrange;
  Action action;
  bool withDll;
  ExitCode code;
  const char* lineStart;  // the line up to the code
  // Looked for right after ": ", so a shortened value such as 0x800412 accepts the codes
  // 0x80041200 to 0x800412FF.
  const char* codeText;   // " 0x...." or a prefix of it
};

// The folder is missing as well as the file, so loading fails with Windows error 126 (0x7E), which
// as an HRESULT is 0x8007007E. The same path is spelled out in the line starts of the two "driver
// DLL missing" rows: change them together.
const std::wstring kMissingDll = L"C:\\no such folder\\QORBRTDSimulator.dll";

std::vector<FailureCase> Cases() {
  auto nothing = [](RegistrationFixture&) {};
  // This moves the master location but not the path the fixture remembers, so MasterStoreText
  // still reads the fixture's own file and the unchanged check is about that file.
  auto missingStore = [](RegistrationFixture& f) { f.NameMasterStore(f.Scratch(L"missing.store")); };
  auto noLocation = [](RegistrationFixture& f) { f.NameMasterStore(L""); };
  // Here the fixture's own file is overwritten, so the broken text itself must come through the
  // run untouched.
  auto brokenStore = [](RegistrationFixture& f) { f.WriteMasterStore("[NoSuchKind x]\nthis is no store\n"); };
  // 0x80040154 is REGDB_E_CLASSNOTREG, what COM answers for a class nobody registered. The remove
  // rows pass the missing DLL and still expect the server's or the store's failure, so a remove
  // must not stumble over the DLL path first.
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
    // A fixture for each row keeps one row's store and registrations from reaching the next.
    RegistrationFixture fixture(c.withServer);
    std::string why;
    ASSERT_TRUE(fixture.Ready(&why)) << why;
    c.arrange(fixture);
    // Taken after `arrange`, or the broken store's row would compare with the text it replaced.
    const std::string before = fixture.MasterStoreText();
    const RegistrationRun run =
        fixture.RunLibrary(c.action, c.withDll ? RegistrationFixture::DriverDll() : kMissingDll);
    EXPECT_EQ(run.exitCode, registration::ToInt(c.code)) << run.out << run.err;
    // rfind with position 0 can match at the very start and nowhere else, which makes this a
    // starts-with test.
    EXPECT_EQ(run.err.rfind(c.lineStart, 0), 0u) << run.err;
    EXPECT_NE(run.err.find(std::string(": ") + c.codeText), std::string::npos) << run.err;
    // The first newline must also be the last character, so a second line fails. Empty output
    // would get past this check, since npos equals 0 - 1 in size_t; the line start check above is
    // what catches it.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_EQ(fixture.MasterStoreText(), before);
    // The class registration is machine state that the fixture does not clear, so this also relies
    // on earlier tests having uninstalled what they installed.
    EXPECT_FALSE(DriverClassRegistered());
  }
}

// A store that cannot be written: the store stays as it was, and install takes back the
// registration it made (its output says it made it and undid it); a class registered
// before the run stays registered.
TEST(RegistrationFailures, StoreNotWritable) {
  for (const Action action : {Action::kAdd, Action::kInstall}) {
    for (const bool registeredBefore : {false, true}) {
      // Of the four combinations three are run: add without the class, and install without and
      // with it.
      if (action == Action::kAdd && registeredBefore) continue;
      SCOPED_TRACE(std::string(action == Action::kAdd ? "add" : "install") +
                   (registeredBefore ? ", the class registered before" : ""));
      RegistrationFixture fixture;
      std::string why;
      ASSERT_TRUE(fixture.Ready(&why)) << why;
      if (registeredBefore) {
        ASSERT_EQ(fixture.RunProgramOn(L"install", RegistrationFixture::DriverDll()).exitCode, 0);
        // Puts the store back to the other entries while the COM registration of the install
        // stays, so the run under test starts with a registered class and a store without the
        // driver's module.
        fixture.WriteMasterStore(kOtherEntries);
      }
      const std::string before = fixture.MasterStoreText();
      // Set after the preparing install, which has to succeed. Being declared after the fixture,
      // the fault is destroyed before it. The method name and the code come back in the failure
      // line checked below as "(Serialize): 0x80041202", so the two places must agree.
      StandInFault fault(L"Serialize", TestFaultKind::kReturnWithInfo, static_cast<HRESULT>(0x80041202));
      ASSERT_EQ(fault.Result(), S_OK) << fault.LoadFailure();
      const RegistrationRun run = fixture.RunLibrary(action, RegistrationFixture::DriverDll());
      EXPECT_EQ(run.exitCode, registration::ToInt(ExitCode::kStoreNotWritable)) << run.out << run.err;
      EXPECT_EQ(run.err.rfind("QORBRTDSimulatorRegister: writing the master store ", 0), 0u) << run.err;
      EXPECT_NE(run.err.find("(Serialize): 0x80041202"), std::string::npos) << run.err;
      EXPECT_EQ(fixture.MasterStoreText(), before);
      // One comparison covers both outcomes: a registration the run made is gone, and one that was
      // there before is still there.
      EXPECT_EQ(DriverClassRegistered(), registeredBefore);
      if (action == Action::kInstall) {
        EXPECT_NE(run.out.find("registered the COM server "), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(registeredBefore ? "the COM registration made before this run is kept"
                                                : "the store could not be written: the COM registration was undone"),
                  std::string::npos)
            << run.out;
      }
      if (registeredBefore) {
        // The fixture's destructor does not take the driver's registration away, and a class left
        // behind would fail the other tests that expect none.
        EXPECT_EQ(fixture.RunProgramOn(L"uninstall", RegistrationFixture::DriverDll()).exitCode, 0);
      }
    }
  }
}

// The final uninstall always completes: on a store where the user has a session of the
// driver, each part it cannot do is a warning line with its reason, the exit code is 0,
// and no COM registration of the driver is left, the DLL loading or not.
struct UninstallCase {
  const char* name;
  // Gets the path of the installed copy, so a case can delete or damage that file without touching
  // the built driver.
  std::function<void(RegistrationFixture&, const std::wstring& dll)> arrange;  // after the install
  const char* warning;      // in the warning line
  bool moduleRemoved;       // else the store file is as it was
};

// The cases fall into two groups. Where the store or its server fails, the module stays and the
// file must be identical; where the DLL or what it needs fails, the store still works and the
// module must go. "store not writable" arranges nothing here, because the test recognizes it by
// name and sets the fault itself: rename it in both places.
std::vector<UninstallCase> UninstallCases() {
  return {
      {"store unreadable",
       [](RegistrationFixture& f, const std::wstring&) { f.NameMasterStore(f.Scratch(L"missing.store")); },
       "warning: the software module QORBRTDSimulator was not removed (reading the master store ", false},
      {"store not writable", [](RegistrationFixture&, const std::wstring&) {},
       "warning: the software module QORBRTDSimulator was not removed (writing the master store ", false},
      {"driver DLL deleted", [](RegistrationFixture&, const std::wstring& dll) { DeleteFileW(dll.c_str()); },
       "warning: the driver DLL could not unregister itself: its registry keys are taken away without it (loading "
       "the driver DLL ",
       true},
      {"driver DLL damaged",
       [](RegistrationFixture&, const std::wstring& dll) {
         // CREATE_ALWAYS cuts the copy to nothing before the 23 characters go in, without their
         // terminating null. The file then exists, unlike in the case above, but is no image the
         // loader can map. Opening it without sharing needs the install before it to have let go
         // of the DLL.
         HANDLE file = CreateFileW(dll.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
         DWORD wrote = 0;
         WriteFile(file, "MZ and nothing of a DLL", 23, &wrote, nullptr);
         CloseHandle(file);
       },
       "warning: the driver DLL could not unregister itself: its registry keys are taken away without it (loading "
       "the driver DLL ",
       true},
      // A driver that imports the IVI-C shared component does not load without it and is
      // taken away as a damaged one is; one that loads it late unregisters itself.
      {"IVI-C shared component removed first",
       [](RegistrationFixture& f, const std::wstring&) { DeleteFileW(f.Scratch(L"IviCShared_64.dll").c_str()); },
       "", true},
      {"Configuration Server unregistered", [](RegistrationFixture& f, const std::wstring&) { f.DropServer(); },
       "warning: the software module QORBRTDSimulator was not removed (no IVI Configuration Server is registered): "
       "0x80040154",
       false},
  };
}

TEST(RegistrationFailures, UninstallAlwaysCompletes) {
  for (const UninstallCase& c : UninstallCases()) {
    SCOPED_TRACE(c.name);
    RegistrationFixture fixture;
    std::string why;
    ASSERT_TRUE(fixture.Ready(&why)) << why;
    // The two texts belong together: RtdSession uses the hardware asset Bench1, which
    // kOtherEntries defines.
    fixture.WriteMasterStore(std::string(kOtherEntries) + kModuleWithSession);
    const std::wstring dll = fixture.CopyDriver();
    ASSERT_FALSE(dll.empty());
    const RegistrationRun install = fixture.RunLibrary(Action::kInstall, dll);
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
    // Without this, an install that registered nothing would make the check for leftovers pass for
    // no reason.
    ASSERT_FALSE(DriverRegistryLines().empty());
    c.arrange(fixture, dll);
    // Taken after both the install and `arrange`, so it includes the module the failed removal has
    // to leave in place.
    const std::string before = fixture.MasterStoreText();
    std::unique_ptr<StandInFault> fault;
    // The fault can only be set now, since the install above had to write the store. The pointer
    // stays null for the other cases, and making a std::string compares the characters rather than
    // the addresses.
    if (std::string(c.name) == "store not writable") {
      fault = std::make_unique<StandInFault>(L"Serialize", TestFaultKind::kReturnWithInfo,
                                             static_cast<HRESULT>(0x80041202));
      ASSERT_EQ(fault->Result(), S_OK) << fault->LoadFailure();
    }
    const RegistrationRun run = fixture.RunLibrary(Action::kUninstall, dll);
    fault.reset();
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    // Warnings are looked for in `out`, because the captured output puts them there with the
    // progress lines and keeps `err` for failures.
    EXPECT_NE(run.out.find(c.warning), std::string::npos) << run.out;
    // Reports a failure for each leftover line, so the log names the keys instead of just saying
    // that the set was not empty.
    for (const std::string& line : DriverRegistryLines()) ADD_FAILURE() << "left behind: " << line;
    const std::string after = fixture.MasterStoreText();
    if (c.moduleRemoved) {
      EXPECT_EQ(after.find("[SoftwareModule QORBRTDSimulator]"), std::string::npos) << after;
      // The user's session outlives the module it refers to: the uninstall takes the module's
      // entry alone.
      EXPECT_NE(after.find("[DriverSession RtdSession]"), std::string::npos) << after;
    } else {
      EXPECT_EQ(after, before);
    }
  }
}

// A DLL that cannot be loaded has the registration taken away only where it names that
// DLL: a registration of another copy of the driver stays whole.
TEST(RegistrationFailures, UninstallWithoutTheDllKeepsAnotherCopysRegistration) {
  RegistrationFixture fixture;
  std::string why;
  ASSERT_TRUE(fixture.Ready(&why)) << why;
  const std::wstring copy = fixture.CopyDriver();
  ASSERT_FALSE(copy.empty());
  // The built driver is installed, not the copy, so the registry names a different file from the
  // one uninstalled below.
  ASSERT_EQ(fixture.RunProgramOn(L"install", RegistrationFixture::DriverDll()).exitCode, 0);
  const std::set<std::string> registered = DriverRegistryLines();
  // The copy must exist once and then go, so that the uninstall meets a DLL it cannot load and has
  // to decide from the registered path.
  ASSERT_TRUE(DeleteFileW(copy.c_str()));
  const RegistrationRun run = fixture.RunLibrary(Action::kUninstall, copy);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("kept the class "), std::string::npos) << run.out;
  // Comparing whole sets shows a changed or added value as well as a missing one.
  EXPECT_EQ(DriverRegistryLines(), registered);
  // Cleans up for later tests, and shows that an uninstall through the registered DLL still
  // removes everything.
  EXPECT_EQ(fixture.RunProgramOn(L"uninstall", RegistrationFixture::DriverDll()).exitCode, 0);
  EXPECT_TRUE(DriverRegistryLines().empty());
}

// The built program: its exit codes and lines reach its caller.
TEST(RegistrationFailures, ProgramExitCodes) {
  // Without the server no run here can reach a store, so the codes below come from the command
  // line, the server or the DLL.
  RegistrationFixture fixture(false);
  std::string why;
  ASSERT_TRUE(fixture.Ready(&why)) << why;
  RegistrationRun run = fixture.RunProgram(L"");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("usage: QORBRTDSimulatorRegister install DLL"), std::string::npos) << run.err;
  run = fixture.RunProgram(L"frobnicate");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  run = fixture.RunProgram(L"add \"" + RegistrationFixture::DriverDll() + L"\"");
  // The numbers are written out on purpose of this test: the table goes through ToInt and would
  // follow a renumbering, while callers of the program see the plain value.
  EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
  EXPECT_EQ(run.err.rfind("QORBRTDSimulatorRegister: creating the Configuration Server's store object: 0x80040154", 0),
            0u)
      << run.err;
  // Server and DLL are both absent here, yet the code differs from the 2 above, so add must try
  // the DLL before it asks for the store object. The quotes keep a path with spaces, as this one,
  // a single argument.
  run = fixture.RunProgram(L"add \"" + kMissingDll + L"\"");
  EXPECT_EQ(run.exitCode, 5) << run.out << run.err;
}

}  // namespace
}  // namespace qorb::test
