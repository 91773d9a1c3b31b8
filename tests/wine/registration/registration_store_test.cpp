// What the registration program leaves in the master store and the registry: the module
// with the driver's values beside the store's other entries, one module however often it
// is added, removal of the module alone, and install then uninstall leaving the registry
// as it was.
#include <gtest/gtest.h>

#include <set>

#include "registration/com_call_error.h"
#include "registration_fixture.h"
#include "tests/wine/com_module/registry_tree.h"

namespace qorb::test {
namespace {

// These tests run the registration code through the fixture, then read the master store back
// through its automation objects and compare what comes out with fixed values or with counts taken
// earlier. RunLibrary performs a single add or remove, while RunProgram passes a whole command
// line for install and uninstall. The store is read again after a run, because counts and texts
// from before it serve only as the baseline. ExpectOtherEntries is the shared check that a run
// left unrelated entries in place, looking both through the server and in the file's text.
std::wstring TextProperty(const DispatchObject& object, const wchar_t* name) {
  return TextOf(object.Property(name));
}

long LongProperty(const DispatchObject& object, const wchar_t* name) { return LongOf(object.Property(name)); }

// The session that a session or logical name resolves to in the store, by its Name;
// empty when the store cannot resolve it.
std::wstring SessionName(const DispatchObject& store, const wchar_t* name) {
  // Both the lookup and the reading of Name are inside the try, so a ComCallError from either one
  // gives the empty text. The callers compare with a real name and so get an ordinary mismatch
  // instead of an exception that ends the test.
  try {
    return TextProperty(SessionOf(store, name), L"Name");
  } catch (const registration::ComCallError&) {
    return std::wstring();
  }
}

// The other entries of kOtherEntries, all still there, as the server reads them and in
// the file's own sections.
void ExpectOtherEntries(const DispatchObject& store, const std::string& file) {
  EXPECT_TRUE(Holds(store, L"SoftwareModules", L"OtherDriver"));
  // A session name resolves to itself, a logical name to the session behind it. OtherLogical must
  // therefore give OtherSession, which shows that the link between the two entries still works and
  // not merely that both exist.
  EXPECT_EQ(SessionName(store, L"OtherSession"), L"OtherSession");
  EXPECT_EQ(SessionName(store, L"OtherLogical"), L"OtherSession");
  // The hardware asset has no check through the server above, so this search is what covers it.
  // Only the section headings are looked for; the values below them are not compared.
  for (const char* section : {"[SoftwareModule OtherDriver]", "[HardwareAsset Bench1]",
                              "[DriverSession OtherSession]", "[LogicalName OtherLogical]"}) {
    EXPECT_NE(file.find(section), std::string::npos) << section << " is gone from:\n" << file;
  }
}

class RegistrationStore : public ::testing::Test {
 protected:
  // A failed ASSERT here makes gtest skip the test body, so no test runs against a store that was
  // not prepared.
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(fixture_.Ready(&why)) << why;
  }
  RegistrationFixture fixture_;
};

// Add is given the DLL path, and the module's properties are then compared one by one with the
// driver's fixed values.
TEST_F(RegistrationStore, AddGivesTheModuleWithTheDriversValues) {
  const RegistrationRun run = fixture_.RunLibrary(Action::kAdd, RegistrationFixture::DriverDll());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  // A failed COM call becomes a test failure that shows its HRESULT in hexadecimal and its text.
  // FAIL returns from the test, so the check after this block is skipped as well.
  try {
    const DispatchObject store = fixture_.ReadStore();
    ExpectOtherEntries(store, fixture_.MasterStoreText());
    const DispatchObject module = DriverModule(store);
    EXPECT_EQ(TextProperty(module, L"Name"), L"QORBRTDSimulator");
    EXPECT_EQ(TextProperty(module, L"Prefix"), L"QORBRTDSimulator");
    EXPECT_EQ(TextProperty(module, L"ProgID"), L"QORBRTDSimulator.QORBRTDSimulator");
    EXPECT_EQ(TextProperty(module, L"ModulePath64"), L"QORBRTDSimulator.dll");
    // The 32-bit path must be readable and empty; the DLL name belongs in the 64-bit path alone.
    EXPECT_EQ(TextProperty(module, L"ModulePath32"), L"");
    // The driver's own texts.
    EXPECT_EQ(TextProperty(module, L"SupportedInstrumentModels"), L"qm3300-4251");
    EXPECT_EQ(TextProperty(module, L"Description"),
              L"Software driver to interface with Norvane Instruments Tavelin RTDSimulator instruments");
    const DispatchObject apis = module.ObjectProperty(L"PublishedAPIs");
    // An ASSERT, since the loop below asks for items 1 and 2 by number. The collection counts from
    // 1, not from 0.
    ASSERT_EQ(LongProperty(apis, L"Count"), 2);
    // A set makes the check independent of the order of the two items. It also catches a repeated
    // type: two items of type IVI-C would leave one element, which differs from the expected pair.
    std::set<std::wstring> types;
    for (long index = 1; index <= 2; ++index) {
      const DispatchObject api = apis.ObjectProperty(L"Item", Arguments(DispatchArgument::Long(index)));
      EXPECT_EQ(TextProperty(api, L"Name"), L"IviDriver");
      EXPECT_EQ(LongProperty(api, L"MajorVersion"), 1);
      EXPECT_EQ(LongProperty(api, L"MinorVersion"), 0);
      types.insert(TextProperty(api, L"Type"));
    }
    EXPECT_EQ(types, (std::set<std::wstring>{L"IVI-COM", L"IVI-C"}));
  } catch (const registration::ComCallError& error) {
    FAIL() << "reading the store: " << std::hex << error.hr << " " << error.text;
  }
  // The store only: no COM registration.
  EXPECT_FALSE(DriverClassRegistered());
}

TEST_F(RegistrationStore, AddTwiceGivesOneModuleAndOneGlobalApiPerType) {
  ASSERT_EQ(fixture_.RunLibrary(Action::kAdd, RegistrationFixture::DriverDll()).exitCode, 0);
  const DispatchObject once = fixture_.ReadStore();
  // Both counts are taken as plain numbers before the second add, so they describe the store after
  // exactly one add.
  const long modules = CountOf(once, L"SoftwareModules");
  const long apis = CountOf(once, L"PublishedAPIs");
  const RegistrationRun again = fixture_.RunLibrary(Action::kAdd, RegistrationFixture::DriverDll());
  ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
  const DispatchObject twice = fixture_.ReadStore();
  EXPECT_EQ(CountOf(twice, L"SoftwareModules"), modules);
  EXPECT_EQ(modules, 2);  // OtherDriver and ours
  // The store's own list of APIs is compared with its earlier count, not with a fixed number. The
  // next check counts the module's references to them, which could double even where the store's
  // list did not.
  EXPECT_EQ(CountOf(twice, L"PublishedAPIs"), apis);
  EXPECT_EQ(LongProperty(DriverModule(twice).ObjectProperty(L"PublishedAPIs"), L"Count"), 2);
  ExpectOtherEntries(twice, fixture_.MasterStoreText());
}

TEST_F(RegistrationStore, AddReplacesAModuleOfTheSameName) {
  // The store starts with a module of the same name but another prefix. Reading the driver's
  // prefix afterwards shows that the new values won, and a count of 2 (OtherDriver and this
  // module) shows that the old entry was replaced instead of joined by a second one.
  fixture_.WriteMasterStore(std::string(kOtherEntries) +
                            "[SoftwareModule QORBRTDSimulator]\nPrefix = SomethingElse\n");
  ASSERT_EQ(fixture_.RunLibrary(Action::kAdd, RegistrationFixture::DriverDll()).exitCode, 0);
  const DispatchObject store = fixture_.ReadStore();
  EXPECT_EQ(TextProperty(DriverModule(store), L"Prefix"), L"QORBRTDSimulator");
  EXPECT_EQ(CountOf(store, L"SoftwareModules"), 2);
}

TEST_F(RegistrationStore, RemoveTakesTheModuleAloneAndKeepsItsSessions) {
  fixture_.WriteMasterStore(std::string(kOtherEntries) + kModuleWithSession);
  // Counted before the run, so that the last check can show that removing the module takes no
  // published API with it.
  const long apisBefore = CountOf(fixture_.ReadStore(), L"PublishedAPIs");
  // Remove is run without a DLL path, unlike add.
  const RegistrationRun run = fixture_.RunLibrary(Action::kRemove);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const DispatchObject store = fixture_.ReadStore();
  EXPECT_FALSE(Holds(store, L"SoftwareModules", L"QORBRTDSimulator"));
  ExpectOtherEntries(store, fixture_.MasterStoreText());
  const std::string file = fixture_.MasterStoreText();
  // The module's session and logical name have to stay in the file while its own section goes. The
  // logical name must also still resolve to the session, although the module is no longer there.
  EXPECT_NE(file.find("[DriverSession RtdSession]"), std::string::npos) << file;
  EXPECT_NE(file.find("[LogicalName RtdLogical]"), std::string::npos) << file;
  EXPECT_EQ(file.find("[SoftwareModule QORBRTDSimulator]"), std::string::npos) << file;
  EXPECT_EQ(SessionName(store, L"RtdLogical"), L"RtdSession");
  EXPECT_EQ(CountOf(store, L"PublishedAPIs"), apisBefore);
}

TEST_F(RegistrationStore, RemoveOfAnAbsentModuleLeavesTheStoreAlone) {
  const std::string before = fixture_.MasterStoreText();
  const RegistrationRun run = fixture_.RunLibrary(Action::kRemove);
  // Removing a module that is not there counts as success: the exit code is 0 and the output says
  // so. The file's text must then equal the copy taken before the run, so even a rewrite with the
  // same entries in another layout would fail.
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("nothing to remove"), std::string::npos) << run.out;
  EXPECT_EQ(fixture_.MasterStoreText(), before);
}

TEST_F(RegistrationStore, AddThenRemoveKeepsThePublishedApis) {
  ASSERT_EQ(fixture_.RunLibrary(Action::kAdd, RegistrationFixture::DriverDll()).exitCode, 0);
  // Counted after the add, so the number includes whatever the add published. Remove must leave
  // that number alone while the modules go from 2 back to 1, which is OtherDriver.
  const long apis = CountOf(fixture_.ReadStore(), L"PublishedAPIs");
  ASSERT_EQ(fixture_.RunLibrary(Action::kRemove).exitCode, 0);
  const DispatchObject store = fixture_.ReadStore();
  EXPECT_EQ(CountOf(store, L"PublishedAPIs"), apis);
  EXPECT_EQ(CountOf(store, L"SoftwareModules"), 1);
  ExpectOtherEntries(store, fixture_.MasterStoreText());
}

// The built program, as the package runs it: install registers the COM server and adds
// the module; uninstall takes both back, and the registry is as it was.
TEST_F(RegistrationStore, InstallThenUninstallLeavesTheRegistryAsBefore) {
  const RegistryTree classesBefore = RegistryTree::Read(HKEY_LOCAL_MACHINE, L"Software\\Classes");
  // An absent tree would give no lines to compare, and the comparison at the end would then prove
  // nothing about the classes.
  ASSERT_TRUE(classesBefore.Exists());
  // The class has to be unregistered at the start; otherwise finding it after install would not
  // show that install had registered it.
  ASSERT_FALSE(DriverClassRegistered());
  // The quotes keep a path with spaces together as one argument of the command line.
  const std::wstring dll = L"\"" + RegistrationFixture::DriverDll() + L"\"";
  const RegistrationRun install = fixture_.RunProgram(L"install " + dll);
  ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
  EXPECT_TRUE(DriverClassRegistered());
  EXPECT_TRUE(Holds(fixture_.ReadStore(), L"SoftwareModules", L"QORBRTDSimulator"));
  const RegistrationRun uninstall = fixture_.RunProgram(L"uninstall " + dll);
  ASSERT_EQ(uninstall.exitCode, 0) << uninstall.out << uninstall.err;
  EXPECT_FALSE(DriverClassRegistered());
  const DispatchObject store = fixture_.ReadStore();
  EXPECT_FALSE(Holds(store, L"SoftwareModules", L"QORBRTDSimulator"));
  ExpectOtherEntries(store, fixture_.MasterStoreText());
  // Read only after uninstall has ended, from the same root and path as the first copy, so that
  // the two sets of lines can be compared.
  const RegistryTree classesAfter = RegistryTree::Read(HKEY_LOCAL_MACHINE, L"Software\\Classes");
  const std::set<std::string> before = classesBefore.Lines();
  const std::set<std::string> after = classesAfter.Lines();
  // Two loops, one for each direction: the first finds lines that exist only afterwards, the
  // second lines that existed only before. A line that changed shows up in both, once with its new
  // form and once with its old one.
  for (const std::string& line : after) EXPECT_TRUE(before.count(line)) << "left behind: " << line;
  for (const std::string& line : before) EXPECT_TRUE(after.count(line)) << "taken away: " << line;
}

}  // namespace
}  // namespace qorb::test
