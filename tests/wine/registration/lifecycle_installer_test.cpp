// The registration program's commands as the package runs them through a product's life,
// on a store where the user has a driver session of this driver, a logical name for it,
// and additions of their own on the driver's module: install, repair and an upgrade keep
// the module (and so the session's hold on it) and what the user added; the final
// uninstall leaves the session and logical name without a module. The rollback commands
// in the states a failed first install and a failed repair leave.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "registration/com_call_error.h"
#include "registration/portable/module_values.h"
#include "registration_fixture.h"
#include "tests/paths/windows_path.h"

namespace qorb::test {
namespace {

// Our module first (an in-place change keeps it there; a removal and an Add would put it
// last), holding a stale IviDriver reference, another API and a physical name the user
// added; the user's session and logical name for it.
const char kUsersModule[] =
    "[PublishedAPI IviDriver]\n"
    "MajorVersion = 1\n"
    "MinorVersion = 1\n"
    "Type = IVI-COM\n"
    "[PublishedAPI IviScope]\n"
    "MajorVersion = 4\n"
    "MinorVersion = 1\n"
    "Type = IVI-C\n"
    "[SoftwareModule QORBRTDSimulator]\n"
    "Prefix = QORBRTDSimulator\n"
    "Description = an older description\n"
    "PublishedAPI IviDriver = 1.1 IVI-COM\n"
    "PublishedAPI IviScope = 4.1 IVI-C\n"
    "PhysicalName UserBank = Channel\n"
    "[DriverSession RtdSession]\n"
    "SoftwareModule = QORBRTDSimulator\n"
    "HardwareAsset = Bench1\n"
    "Simulate = true\n"
    "DriverSetup = Model=qm3300-4251\n"
    "[LogicalName RtdLogical]\n"
    "Session = RtdSession\n";

DispatchObject Item(const DispatchObject& collection, long position) {
  return collection.ObjectProperty(L"Item", Arguments(DispatchArgument::Long(position)));
}

// "Name major.minor type" of each published API of a module.
std::set<std::wstring> ApisOf(const DispatchObject& module) {
  std::set<std::wstring> keys;
  const DispatchObject apis = module.ObjectProperty(L"PublishedAPIs");
  for (long i = 1; i <= LongOf(apis.Property(L"Count")); ++i) {
    const DispatchObject api = Item(apis, i);
    keys.insert(TextOf(api.Property(L"Name")) + L" " + std::to_wstring(LongOf(api.Property(L"MajorVersion"))) + L"." +
                std::to_wstring(LongOf(api.Property(L"MinorVersion"))) + L" " + TextOf(api.Property(L"Type")));
  }
  return keys;
}

// The user's session opens by its logical name with the module it had, now holding the
// driver's values beside what the user added, in its place in the store.
void ExpectSessionWithItsModule(const RegistrationFixture& fixture) {
  try {
    const DispatchObject store = fixture.ReadStore();
    const DispatchObject session = SessionOf(store, L"RtdLogical");
    EXPECT_EQ(TextOf(session.Property(L"Name")), L"RtdSession");
    const DispatchObject module = session.OptionalObjectProperty(L"SoftwareModule");
    ASSERT_NE(module.Get(), nullptr) << "the session lost its module";
    EXPECT_EQ(TextOf(module.Property(L"Name")), L"QORBRTDSimulator");
    EXPECT_EQ(TextOf(module.Property(L"SupportedInstrumentModels")), L"qm3300-4251");
    EXPECT_NE(TextOf(module.Property(L"Description")), L"an older description");
    EXPECT_EQ(ApisOf(module), (std::set<std::wstring>{L"IviDriver 1.0 IVI-COM", L"IviDriver 1.0 IVI-C",
                                                       L"IviScope 4.1 IVI-C"}));
    const DispatchObject names = module.ObjectProperty(L"PhysicalNames");
    ASSERT_EQ(LongOf(names.Property(L"Count")), 1);
    EXPECT_EQ(TextOf(Item(names, 1).Property(L"Name")), L"UserBank");
    const DispatchObject modules = store.ObjectProperty(L"SoftwareModules");
    EXPECT_EQ(LongOf(modules.Property(L"Count")), 2);
    EXPECT_EQ(TextOf(Item(modules, 1).Property(L"Name")), L"QORBRTDSimulator") << "the module was moved";
    EXPECT_TRUE(SessionOf(store, L"OtherLogical").OptionalObjectProperty(L"SoftwareModule").Get() != nullptr);
  } catch (const registration::ComCallError& error) {
    FAIL() << "reading the store: " << std::hex << error.hr << " " << error.text;
  }
}

class RegistrationLifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(fixture_.Ready(&why)) << why;
    fixture_.WriteMasterStore(std::string(kUsersModule) + kOtherEntries);
  }
  void TearDown() override {
    if (DriverClassRegistered()) fixture_.RunLibrary(Action::kUninstall, RegistrationFixture::DriverDll());
  }
  RegistrationRun Run(const wchar_t* command) const {
    return fixture_.RunProgramOn(command, RegistrationFixture::DriverDll());
  }
  RegistrationFixture fixture_;
};

TEST_F(RegistrationLifecycle, InstallRepairAndUpgradeKeepTheModuleAndTheFinalUninstallReleasesIt) {
  {
    SCOPED_TRACE("install");
    const RegistrationRun run = Run(L"install");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("updated the software module QORBRTDSimulator in place"), std::string::npos) << run.out;
    EXPECT_TRUE(DriverClassRegistered());
    ExpectSessionWithItsModule(fixture_);
  }
  {
    SCOPED_TRACE("repair");
    const RegistrationRun run = Run(L"install");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    ExpectSessionWithItsModule(fixture_);
  }
  {
    SCOPED_TRACE("upgrade: the old version's uninstall, then the new version's install");
    RegistrationRun run = Run(L"upgrade-uninstall");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(DriverClassRegistered());
    ExpectSessionWithItsModule(fixture_);
    run = Run(L"install");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(DriverClassRegistered());
    ExpectSessionWithItsModule(fixture_);
  }
  SCOPED_TRACE("the final uninstall");
  const RegistrationRun run = Run(L"uninstall");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("set the software module of the driver session RtdSession to none"), std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("warning"), std::string::npos) << run.out;
  EXPECT_TRUE(DriverRegistryLines().empty());
  const DispatchObject store = fixture_.ReadStore();
  EXPECT_FALSE(Holds(store, L"SoftwareModules", L"QORBRTDSimulator"));
  const DispatchObject session = SessionOf(store, L"RtdLogical");
  EXPECT_EQ(TextOf(session.Property(L"Name")), L"RtdSession");
  EXPECT_EQ(session.OptionalObjectProperty(L"SoftwareModule").Get(), nullptr);
  EXPECT_EQ(TextOf(session.Property(L"DriverSetup")), L"Model=qm3300-4251");
  EXPECT_NE(session.OptionalObjectProperty(L"HardwareAsset").Get(), nullptr);
  const std::string file = fixture_.MasterStoreText();
  EXPECT_NE(file.find("[LogicalName RtdLogical]"), std::string::npos) << file;
  EXPECT_NE(file.find("SoftwareModule = OtherDriver"), std::string::npos) << file;
  EXPECT_NE(file.find("[PublishedAPI IviScope]"), std::string::npos) << file;
}

// Each rollback command in the state the installer leaves it: a failed first install
// (its store write failed, or a later step failed after it) is taken back; a failed repair
// (its store write failed, or it had taken the COM registration away) keeps or makes
// again the registration and the module the user's session holds.
TEST_F(RegistrationLifecycle, RollbackCommandsPutBackWhatWasThere) {
  const std::wstring dll = RegistrationFixture::DriverDll();
  {
    SCOPED_TRACE("rollback-install after a first install whose store write failed");
    fixture_.WriteMasterStore(kOtherEntries);
    const std::string before = fixture_.MasterStoreText();
    {
      StandInFault fault(L"Serialize", TestFaultKind::kReturnWithInfo, static_cast<HRESULT>(0x80041202));
      ASSERT_EQ(fixture_.RunLibrary(Action::kInstall, dll).exitCode, 4);
    }
    const RegistrationRun run = fixture_.RunLibrary(Action::kRollbackInstall, dll);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(DriverRegistryLines().empty());
    EXPECT_EQ(fixture_.MasterStoreText(), before);
  }
  {
    SCOPED_TRACE("rollback-install after a first install that a later step failed");
    ASSERT_EQ(fixture_.RunLibrary(Action::kInstall, dll).exitCode, 0);
    const RegistrationRun run = fixture_.RunLibrary(Action::kRollbackInstall, dll);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(DriverRegistryLines().empty());
    EXPECT_FALSE(Holds(fixture_.ReadStore(), L"SoftwareModules", L"QORBRTDSimulator"));
    EXPECT_TRUE(Holds(fixture_.ReadStore(), L"SoftwareModules", L"OtherDriver"));
  }
  fixture_.WriteMasterStore(std::string(kUsersModule) + kOtherEntries);
  ASSERT_EQ(fixture_.RunLibrary(Action::kInstall, dll).exitCode, 0);
  {
    SCOPED_TRACE("rollback-repair after a repair whose store write failed");
    {
      StandInFault fault(L"Serialize", TestFaultKind::kReturnWithInfo, static_cast<HRESULT>(0x80041202));
      ASSERT_EQ(fixture_.RunLibrary(Action::kInstall, dll).exitCode, 4);
    }
    const RegistrationRun run = fixture_.RunProgramOn(L"rollback-repair", dll);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(DriverClassRegistered());
    ExpectSessionWithItsModule(fixture_);
  }
  {
    SCOPED_TRACE("rollback-repair after a repair that had taken the COM registration away");
    ASSERT_EQ(fixture_.RunLibrary(Action::kUpgradeUninstall, dll).exitCode, 0);
    ASSERT_FALSE(DriverClassRegistered());
    const RegistrationRun run = fixture_.RunLibrary(Action::kRollbackRepair, dll);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(DriverClassRegistered());
    ExpectSessionWithItsModule(fixture_);
  }
}

// The IviDriver version the module names is the one of the IVI driver type library the
// build uses, whatever version a machine registers.
TEST(RegistrationBuild, TheIviDriverVersionIsTheTypeLibraryTheDriverIsBuiltAgainst) {
  ComPtr<ITypeLib> library;
  ASSERT_EQ(LoadTypeLibEx(WindowsPath(QORB_IVI_TYPELIB_DLL).c_str(), REGKIND_NONE, library.Out()), S_OK);
  TLIBATTR* attributes = nullptr;
  ASSERT_EQ(library->GetLibAttr(&attributes), S_OK);
  EXPECT_EQ(attributes->wMajorVerNum, registration::kDriverApiMajor);
  EXPECT_EQ(attributes->wMinorVerNum, registration::kDriverApiMinor);
  library->ReleaseTLibAttr(attributes);
}

// A server whose default IDispatch does not know a member (it is on a later interface of
// the object's class): the program finds it in the class's type information.
TEST_F(RegistrationLifecycle, MembersOnlyTheClassKnowsAreFoundThroughItsTypeInformation) {
  fixture_.WriteMasterStore(std::string(kOtherEntries) + kModuleWithSession);
  StandInFault models(L"IIviSoftwareModule.SupportedInstrumentModels", TestFaultKind::kUnknownName);
  StandInFault sessions(L"IIviConfigStore.DriverSessions", TestFaultKind::kUnknownName);
  ASSERT_EQ(models.Result(), S_OK);
  ASSERT_EQ(sessions.Result(), S_OK);
  RegistrationRun run = fixture_.RunLibrary(Action::kAdd, RegistrationFixture::DriverDll());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const DispatchObject module = DriverModule(fixture_.ReadStore());
  EXPECT_EQ(TextOf(module.Property(L"SupportedInstrumentModels")), L"qm3300-4251");
  run = fixture_.RunLibrary(Action::kRemove);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("set the software module of the driver session RtdSession to none"), std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace qorb::test
