// The session configuration through the IVI Configuration Store: the stand-in registered in
// the test prefix, fed from a store file found at its process-default location.
#include <map>
#include <string>

#include "config_fixture.h"
#include "framework/trace_writer.h"
#include "standin_fixture.h"

namespace {

// The store most tests read. RTDBench, reached directly or through the logical name MyRTD, fills
// in every part of a session; Bare has none; Wide and Far hold ranges that must be refused. The
// setting "model" stands both in RTDBench and in the software module with different values, so the
// resulting model tells which one was used.
const char kBench[] =
    "[DriverSession RTDBench]\n"
    "Cache = false\n"
    "Simulate = true\n"
    "RangeCheck = false\n"
    "QueryInstrStatus = true\n"
    "DriverSetup = Model=qm3300-4251, TraceSizeMax=500\n"
    "HardwareAsset = Card\n"
    "SoftwareModule = QORBRTDSimulator\n"
    "VirtualName Ch = CH 1:8:1\n"
    "VirtualName Out = CH9\n"
    "Setting String model = qm3300-9999\n"
    "Setting Integer Count = -12\n"
    "Setting Real Gain = 0.125\n"
    "Setting Boolean Fast = true\n"
    "Setting APIReference Link = anything\n"
    "Setting String  Spaced Name  = x\n"
    "[DriverSession Bare]\n"
    "[DriverSession Wide]\n"
    "VirtualName ch = CH 1:1001:1\n"
    "[DriverSession Far]\n"
    "VirtualName ch = CH 0:1:2147483647\n"
    "[LogicalName MyRTD]\n"
    "Session = RTDBench\n"
    "[HardwareAsset Card]\n"
    "IOResourceDescriptor = TCPIP0::192.0.2.10::INSTR\n"
    "[SoftwareModule QORBRTDSimulator]\n"
    "PhysicalName Channel!!CH1 = Output A\n"
    "PhysicalName Channel!!CH2 = Output B\n"
    "Setting String model = from-module\n";

// A readable store with a session but no software module, which sets it apart from a store that
// cannot be read.
const char kWithoutModule[] = "[DriverSession Only]\n";

// Members are destroyed in reverse order, so the folder and the locations go before the
// registration. All three outlive TearDown and its CoUninitialize.
class StoreTest : public ConfigTest {
 protected:
  void SetUp() override {
    ConfigTest::SetUp();
    // The registration is made when the fixture is constructed, where ASSERT cannot be used, so
    // its outcome is checked here.
    ASSERT_TRUE(SUCCEEDED(registration_.Result())) << registration_.LoadFailure();
    locations_.SetProcessDefault(folder_.Write(L"bench.store", kBench));
  }
  StandInRegistration registration_;
  StoreLocations locations_;
  StoreFolder folder_;
};

// Follows the whole chain: MyRTD leads to RTDBench, that to the asset Card, and Card to the
// descriptor.
TEST_F(StoreTest, ALogicalNameResolvesToItsSessionHardwareAssetAndDescriptor) {
  ASSERT_EQ(driver_.Load("MyRTD", ""), S_OK) << TakeDescription();
  // The name passed to Load is kept, not the session name it resolves to.
  EXPECT_EQ(driver_.LogicalName(), "MyRTD");
  EXPECT_EQ(driver_.ResourceDescriptor(), "TCPIP0::192.0.2.10::INSTR");
  EXPECT_FALSE(driver_.Flags().cache);
  EXPECT_TRUE(driver_.Flags().simulate);
  EXPECT_FALSE(driver_.Flags().rangeCheck);
  EXPECT_TRUE(driver_.Flags().queryInstrumentStatus);
  EXPECT_FALSE(driver_.InitialFlags().cache);
  EXPECT_EQ(driver_.DriverSetupText(), "Model=qm3300-4251, TraceSizeMax=500");
  // The setup text is not just stored: its TraceSizeMax reaches the trace writer.
  EXPECT_EQ(driver_.GetTraceWriter()->GetTraceSizeMax(), 500);
  // The session's DriverSetup is read before its initial settings: the "model" setting wins.
  EXPECT_EQ(driver_.Model(), "qm3300-9999");
  // This name comes from the software module's PhysicalName entry, reached through the session.
  EXPECT_EQ(driver_.GetRepCapInstanceName("Channel", "CH2"), "Output B");
}

// The option string is applied after the session: Cache goes from false to true and Simulate from
// true to false.
TEST_F(StoreTest, TheOptionStringOverridesTheSessionsBooleans) {
  ASSERT_EQ(driver_.Load("RTDBench", "Cache=1, Simulate=0, DriverSetup=Model=given"), S_OK);
  EXPECT_EQ(driver_.LogicalName(), "RTDBench");
  EXPECT_TRUE(driver_.Flags().cache);
  EXPECT_FALSE(driver_.Flags().simulate);
  // The option string does not mention RangeCheck, so the session's false stands.
  EXPECT_FALSE(driver_.Flags().rangeCheck);
  EXPECT_TRUE(driver_.InitialFlags().cache);
  EXPECT_EQ(driver_.DriverSetupText(), "Model=given");
  // A model in the option string's DriverSetup beats the session's "model" setting, which in turn
  // beats the session's own DriverSetup.
  EXPECT_EQ(driver_.Model(), "given");
}

// A range reads as first index, last index and first physical index. Index i maps to the first
// physical index plus i minus the first index: with 1:8:1, Ch3 gives 1 + (3 - 1), so CH3.
TEST_F(StoreTest, VirtualNamesWithARangeMapBothWays) {
  ASSERT_EQ(driver_.Load("MyRTD", ""), S_OK);
  // Eight names from the range and the single name Out.
  EXPECT_EQ(driver_.VirtualToPhysical().size(), 9u);
  for (int i = 1; i <= 8; ++i) {
    const std::string n = std::to_string(i);
    // Lookup ignores case but the answer has the spelling of the store: "ch3" gives "CH3" one way
    // and "Ch3" the other.
    EXPECT_EQ(driver_.VirtualToPhysicalName("ch" + n), "CH" + n);
    EXPECT_EQ(driver_.VirtualToPhysicalName("CH" + n), "CH" + n);
    EXPECT_EQ(driver_.PhysicalToVirtualName("CH" + n), "Ch" + n);
    EXPECT_EQ(driver_.PhysicalToVirtualName("ch" + n), "Ch" + n);
  }
  // There is no virtual name ch9, so the text comes back unchanged, not respelled as the physical
  // name CH9.
  EXPECT_EQ(driver_.VirtualToPhysicalName("ch9"), "ch9");
  EXPECT_EQ(driver_.VirtualToPhysicalName("OUT"), "CH9");
  EXPECT_EQ(driver_.PhysicalToVirtualName("ch9"), "Out");
}

// Wide asks for 1001 names. Far has two, but its second would need physical index 2147483647 + 1,
// which a signed 32-bit integer cannot hold.
TEST_F(StoreTest, RangesTooLongOrBeyond32BitsAreRefused) {
  // The literal is unsigned because it does not fit a signed 32-bit integer, hence the cast to
  // HRESULT.
  EXPECT_EQ(driver_.Load("Wide", ""), (HRESULT)0x80047010);
  // Taking the description also clears it from the thread, so the check after the next Load cannot
  // see this one.
  EXPECT_EQ(TakeDescription(),
            "QORBRTDSimulator: Invalid value '1001' for method 'LoadVirtualNames', parameter 'Max'.\r\n"
            "Virtual name 'ch', range 1 to 1001 from physical index 1.");
  EXPECT_EQ(driver_.Load("Far", ""), (HRESULT)0x80047010);
  EXPECT_EQ(TakeDescription(),
            "QORBRTDSimulator: Invalid value '2147483647' for method 'LoadVirtualNames', parameter "
            "'StartingPhysicalIndex'.\r\nVirtual name 'ch', range 0 to 1 from physical index 2147483647.");
}

TEST_F(StoreTest, InitialSettingsOfTheFourTypesAndTheModel) {
  ASSERT_EQ(driver_.Load("MyRTD", ""), S_OK);
  std::string text;
  EXPECT_TRUE(driver_.GetInitialSettingString("MODEL", &text));
  EXPECT_EQ(text, "qm3300-9999");
  std::int32_t count = 0;
  EXPECT_TRUE(driver_.GetInitialSettingLong("count", &count));
  EXPECT_EQ(count, -12);
  double gain = 0;
  EXPECT_TRUE(driver_.GetInitialSettingDouble("gain", &gain));
  // 0.125 is a power of two and exact in binary, so comparing with == is sound.
  EXPECT_EQ(gain, 0.125);
  bool fast = false;
  EXPECT_TRUE(driver_.GetInitialSettingBool("Fast", &fast));
  EXPECT_TRUE(fast);
  EXPECT_TRUE(driver_.GetInitialSettingString("spaced name", &text));
  // An APIReference is none of the four types. It is left out without failing the load.
  EXPECT_FALSE(driver_.GetInitialSettingString("link", &text));
  // model, Count, Gain, Fast and Spaced Name; Link is not counted.
  EXPECT_EQ(driver_.InitialSettingCount(), 5u);
}

// The text passed in becomes the descriptor and the logical name stays empty, while settings and
// physical names still come from the software module.
TEST_F(StoreTest, ANameThatIsNoSessionUsesTheSoftwareModuleOfTheDriver) {
  ASSERT_EQ(driver_.Load("TCPIP0::192.0.2.77::INSTR", "Simulate=1"), S_OK);
  EXPECT_EQ(driver_.LogicalName(), "");
  EXPECT_EQ(driver_.ResourceDescriptor(), "TCPIP0::192.0.2.77::INSTR");
  EXPECT_EQ(driver_.Model(), "from-module");
  EXPECT_TRUE(driver_.Flags().simulate);
  EXPECT_EQ(driver_.GetRepCapInstanceName("Channel", "CH1"), "Output A");
}

TEST_F(StoreTest, WithoutTheDriversSoftwareModuleAnUnknownNameFails) {
  // Replaces the location chosen in SetUp with a store that lacks the module.
  locations_.SetProcessDefault(folder_.Write(L"only.store", kWithoutModule));
  // "maybe" is no boolean, yet the error reported is the store's, so the missing module ends the
  // load before the option string can be refused.
  EXPECT_EQ(driver_.Load("Unknown", "Simulate=maybe"), (HRESULT)0x80047000);
  EXPECT_EQ(TakeDescription(),
            "QORBRTDSimulator: Unrecoverable failure.\r\n"
            "Software module could not be loaded from the IVI Configuration Store.");
  // The descriptor is already set when the load fails.
  EXPECT_EQ(driver_.ResourceDescriptor(), "Unknown");
  EXPECT_FALSE(driver_.Flags().simulate);
}

TEST_F(StoreTest, ASessionWithoutHardwareAssetHasNoDescriptor) {
  ASSERT_EQ(driver_.Load("Bare", "Simulate=true"), S_OK);
  EXPECT_EQ(driver_.LogicalName(), "Bare");
  // A session was found, so its missing asset gives an empty descriptor and the resource name does
  // not take its place.
  EXPECT_EQ(driver_.ResourceDescriptor(), "");
  // Bare names no software module, and the driver's own is not used instead: its "model" setting
  // is not loaded, and the model stays the default set by ConfigDriver.
  EXPECT_EQ(driver_.InitialSettingCount(), 0u);
  EXPECT_EQ(driver_.Model(), "qm3300_4251");
}

TEST_F(StoreTest, TheMasterLocationServesWhenNoProcessDefaultIsSet) {
  // An empty path takes back the process default set in SetUp, which would otherwise be used
  // first.
  locations_.SetProcessDefault(L"");
  locations_.SetMaster(folder_.Write(L"master.store", kWithoutModule));
  ASSERT_EQ(driver_.Load("Only", ""), S_OK);
  EXPECT_EQ(driver_.LogicalName(), "Only");
}

// Unlike a store without the software module, an unreadable one does not fail the load: the
// resource name and the options are used as if there were no store.
TEST_F(StoreTest, AStoreFileThatCannotBeReadOrParsedIsNoStore) {
  for (const std::wstring& path :
       {folder_.PathOf(L"missing.store"), folder_.Write(L"bad.store", "[DriverSession x]\nSimulate = perhaps\n")}) {
    locations_.SetProcessDefault(path);
    // A new driver for each path, so that nothing is left over from the round before.
    ConfigDriver driver;
    ASSERT_EQ(driver.Load("MyRTD", "Simulate=1"), S_OK);
    EXPECT_EQ(driver.LogicalName(), "");
    EXPECT_EQ(driver.ResourceDescriptor(), "MyRTD");
    EXPECT_TRUE(driver.Flags().simulate);
    // The failed reading must leave no error information on the thread after a successful load.
    EXPECT_EQ(TakeDescription(), "");
  }
}

// A store that fails while a found session (or the driver's software module) is read
// ends the configuration with the store's HRESULT and a description that names the member
// that failed, whatever way the failure came: only an exception the store raised with a
// description of its own keeps that description.
TEST_F(StoreTest, EveryStoreFailureNamesItsMemberAndHResult) {
  // Ends inside an open quotation mark, which each row closes after the member path.
  const std::string failure = "QORBRTDSimulator: Unrecoverable failure.\r\nIVI Configuration Store member '";
  // `hr` is what the fault is told to use and `result` what Load must return. For kUnknownName and
  // kWrongType `hr` is S_OK and the kind itself decides the result.
  struct Row {
    const char* resource;
    const wchar_t* member;
    TestFaultKind kind;
    HRESULT hr;
    HRESULT result;
    std::string description;
  };
  // Expected paths follow the route from the session or module down to the member, with items
  // counted from 1: Item(3) of the settings is Gain, the third in the bench store, and so the one
  // with a Real value. kReturnWithInfo puts the store's own text after the HRESULT, whereas kRaise
  // in the last row keeps that text alone.
  const Row rows[] = {
      {"MyRTD", L"IIviDriverSession.HardwareAsset", TestFaultKind::kUnknownName, S_OK, DISP_E_UNKNOWNNAME,
       failure + "DriverSession.HardwareAsset' failed: HRESULT 0x80020006."},
      {"MyRTD", L"IIviHardwareAsset.IOResourceDescriptor", TestFaultKind::kRaiseBare, E_FAIL, E_FAIL,
       failure + "DriverSession.HardwareAsset.IOResourceDescriptor' failed: HRESULT 0x80004005."},
      {"MyRTD", L"IIviDriverSession.Simulate", TestFaultKind::kWrongType, S_OK, DISP_E_TYPEMISMATCH,
       failure + "DriverSession.Simulate' gave no boolean: HRESULT 0x80020005."},
      {"MyRTD", L"IIviDriverSession.DriverSetup", TestFaultKind::kReturn, E_UNEXPECTED, E_UNEXPECTED,
       failure + "DriverSession.DriverSetup' failed: HRESULT 0x8000FFFF."},
      {"MyRTD", L"IIviDriverSession.VirtualNames", TestFaultKind::kReturnWithInfo, E_ACCESSDENIED, E_ACCESSDENIED,
       failure + "DriverSession.VirtualNames' failed: HRESULT 0x80070005. Test fault on 'VirtualNames'."},
      {"MyRTD", L"IIviVirtualNameCollection.Item", TestFaultKind::kWrongType, S_OK, DISP_E_TYPEMISMATCH,
       failure + "DriverSession.VirtualNames.Item(1)' gave no object: HRESULT 0x80020005."},
      {"MyRTD", L"IIviVirtualRange.Max", TestFaultKind::kRaiseBare, E_OUTOFMEMORY, E_OUTOFMEMORY,
       failure + "DriverSession.VirtualNames.Item(1).VirtualRanges.Item(1).Max' failed: HRESULT 0x8007000E."},
      {"MyRTD", L"Type", TestFaultKind::kReturn, E_FAIL, E_FAIL,
       failure + "Configurable Initial Settings.DataComponents.Item(1).Type' failed: HRESULT 0x80004005."},
      {"MyRTD", L"IIviReal.Value", TestFaultKind::kUnknownName, S_OK, DISP_E_UNKNOWNNAME,
       failure + "Configurable Initial Settings.DataComponents.Item(3).Value' failed: HRESULT 0x80020006."},
      {"MyRTD", L"IIviDriverSession.SoftwareModule", TestFaultKind::kRaiseBare, E_FAIL, E_FAIL,
       failure + "DriverSession.SoftwareModule' failed: HRESULT 0x80004005."},
      {"MyRTD", L"IIviPhysicalName.RCName", TestFaultKind::kUnknownName, S_OK, DISP_E_UNKNOWNNAME,
       failure + "SoftwareModule.PhysicalNames.Item(1).RCName' failed: HRESULT 0x80020006."},
      {"TCPIP0::192.0.2.77::INSTR", L"IIviPhysicalNameCollection.Count", TestFaultKind::kWrongType, S_OK,
       DISP_E_TYPEMISMATCH, failure + "SoftwareModule.PhysicalNames.Count' gave no 32-bit integer: HRESULT 0x80020005."},
      {"MyRTD", L"IIviDriverSession.HardwareAsset", TestFaultKind::kRaise, E_ACCESSDENIED, E_ACCESSDENIED,
       "Test fault on 'HardwareAsset'."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.description);
    // The fault lasts for one round of the loop, so rows do not affect one another.
    StandInFault fault(row.member, row.kind, row.hr);
    ASSERT_EQ(fault.Result(), S_OK) << fault.LoadFailure();
    ConfigDriver driver;
    EXPECT_EQ(driver.Load(row.resource, ""), row.result);
    EXPECT_EQ(TakeDescription(), row.description);
  }
}

// A server that gives no object where the configuration needs one is named too.
TEST_F(StoreTest, AnItemThatIsNoObjectIsNamed) {
  // The call reports success but hands over no object, so E_POINTER has to come from the
  // configuration's own check.
  StandInFault fault(L"IIviPhysicalNameCollection.Item", TestFaultKind::kReturn, S_OK);
  ASSERT_EQ(fault.Result(), S_OK) << fault.LoadFailure();
  EXPECT_EQ(driver_.Load("MyRTD", ""), E_POINTER);
  EXPECT_EQ(TakeDescription(),
            "QORBRTDSimulator: Unrecoverable failure.\r\nIVI Configuration Store member "
            "'SoftwareModule.PhysicalNames.Item(1)' gave no object: HRESULT 0x80004003.");
}

TEST(StoreAbsent, WithoutTheStandInTheResourceNameIsUsedUnchanged) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  {
    ASSERT_FALSE(StoreClassIsRegistered());
    StoreLocations locations;
    StoreFolder folder;
    // A valid store file is in place, so it is the absent server alone that leaves MyRTD
    // unresolved.
    locations.SetProcessDefault(folder.Write(L"bench.store", kBench));
    ConfigDriver driver;
    EXPECT_EQ(driver.Load("MyRTD", "Cache=0"), S_OK);
    EXPECT_EQ(driver.LogicalName(), "");
    EXPECT_EQ(driver.ResourceDescriptor(), "MyRTD");
    // The option string still takes effect without a store.
    EXPECT_FALSE(driver.Flags().cache);
  }
  CoUninitialize();
}

// Whether the machine has a store is asked anew at every Initialize: a server registered or
// removed between two sessions of one process is seen by the next, and a class object that
// the process registered itself, with nothing in the registry, serves as the store too.
TEST(StoreRegistration, AServerRegisteredOrRemovedBetweenTwoSessionsIsSeenByTheNext) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  {
    ASSERT_FALSE(StoreClassIsRegistered());
    StoreLocations locations;
    StoreFolder folder;
    locations.SetProcessDefault(folder.Write(L"bench.store", kBench));
    ConfigDriver driver;
    // The same driver is loaded every time, so an empty answer after "MyRTD" also shows that Load
    // clears the earlier logical name. EXPECT is used because ASSERT cannot stand in a function
    // that returns a value.
    const auto logicalName = [&driver] {
      EXPECT_EQ(driver.Load("MyRTD", "Simulate=1"), S_OK);
      return driver.LogicalName();
    };
    EXPECT_EQ(logicalName(), "");
    {
      StandInRegistration registration;
      ASSERT_EQ(registration.Result(), S_OK) << registration.LoadFailure();
      EXPECT_EQ(logicalName(), "MyRTD");
    }
    EXPECT_EQ(logicalName(), "");
    {
      StandInClassObject classObject;
      ASSERT_EQ(classObject.Result(), S_OK) << classObject.LoadFailure();
      // The registry is still empty here, so the name below can resolve only through the class
      // object of this process.
      ASSERT_FALSE(StoreClassIsRegistered());
      EXPECT_EQ(logicalName(), "MyRTD");
    }
    EXPECT_EQ(logicalName(), "");
  }
  CoUninitialize();
}

}  // namespace
