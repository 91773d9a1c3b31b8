// The framework's hooks as the driver class answers them, seen from a client: what the
// implementation layer is handed when a session opens, the channel names, the orderly
// refusal of the I/O object, and what creation and release do to a card.
#include <gtest/gtest.h>

#include <algorithm>

#include "driver_fixture.h"
#include "platform/com_support/com_bstr.h"

namespace driver_class {
namespace {

constexpr HRESULT kSpecificDriverError = static_cast<HRESULT>(0x80044001);
constexpr HRESULT kNotInitialized = static_cast<HRESULT>(0x8004701D);

bool Sent(const std::vector<std::uint32_t>& opcodes, std::uint32_t opcode) {
  return std::find(opcodes.begin(), opcodes.end(), opcode) != opcodes.end();
}

struct OptionCase {
  bool onCard;             // initialised with the emulated mainframe's resource name
  const char* options;     // the caller's option string
  const char* handedDown;  // what the implementation layer's Initialize is given
};

TEST(OpenIO, HandsTheLayerSimulateQueryStatusAndOnlyTheLibrarysDriverSetup) {
  const OptionCase cases[] = {
      // No DriverSetup text (first, while none is kept): nothing after the two flags
      // (the library then refuses a simulated session without a slot list).
      {false, "Simulate=true", "Simulate=True,QueryInstrStatus=False"},
      {false, "Simulate=true, DriverSetup=slots=(1=rtd)",
       "Simulate=True,QueryInstrStatus=False, DriverSetup = slots=(1=rtd)"},
      // Only Simulate and QueryInstrumentStatus go down; the other four stay above.
      {false,
       "Simulate=true, Cache=false, RangeCheck=false, RecordCoercions=true, "
       "QueryInstrStatus=true, DriverSetup=slots=(1=rtd)",
       "Simulate=True,QueryInstrStatus=True, DriverSetup = slots=(1=rtd)"},
      {true, "QueryInstrStatus=true, DriverSetup=slots=(3)",
       "Simulate=False,QueryInstrStatus=True, DriverSetup = slots=(3)"},
      // The framework's keys stay above, in any case; a slot list keeps its commas and
      // the library's own items keep their text.
      {false, "Simulate=true, DriverSetup=Trace=false, slots=(1=rtd)",
       "Simulate=True,QueryInstrStatus=False, DriverSetup = slots=(1=rtd)"},
      {false,
       "Simulate=true, DriverSetup=slots=(1=rtd,2=rtd), MODEL=qm3300_4251, tracename=x, "
       "TraceArray=false, traceArraySizeMax=9, TRACESIZEMAX=1, TraceSaveInterval=2, "
       "TraceTransform=t, LogLevel=2",
       "Simulate=True,QueryInstrStatus=False, DriverSetup = slots=(1=rtd,2=rtd), LogLevel=2"},
      // A text of library keys only is handed down unchanged, blanks and all.
      {false, "Simulate=true, DriverSetup= slots = (1=rtd) ,logmode=a",
       "Simulate=True,QueryInstrStatus=False, DriverSetup =  slots = (1=rtd) ,logmode=a"},
  };
  Mainframe mainframe;
  HandedDown handedDown(mainframe);
  for (const OptionCase& c : cases) {
    HRESULT hr = E_FAIL;
    EXPECT_EQ(handedDown.For(c.onCard ? mainframe.Resource() : "", c.options, &hr), c.handedDown)
        << c.options;
  }
}

// The framework reads a pair only up to the next comma: its item ends there even when it
// opens a parenthesis, and the slot list after it still reaches the library.
TEST(OpenIO, AFrameworkItemWithAnOpenParenthesisLeavesTheSlotListToTheLibrary) {
  Mainframe mainframe;
  HandedDown handedDown(mainframe);
  HRESULT hr = E_FAIL;
  EXPECT_EQ(handedDown.For("", "Simulate=true, DriverSetup=TraceName=run(1, slots=(1=rtd)", &hr),
            "Simulate=True,QueryInstrStatus=False, DriverSetup = slots=(1=rtd)");
  EXPECT_EQ(S_OK, hr);
}

// The status clear of Initialize asks for the I/O object the driver has not got: the
// session that was opened on the card is closed again and the driver is not initialized.
TEST(OpenIO, QueryStatusWithoutSimulationOpensTheCardThenFailsInOrder) {
  Mainframe mainframe;
  ComPtr<IQORBRTDSimulator> driver = NewDriver();
  ASSERT_TRUE(driver);
  EXPECT_EQ(kSpecificDriverError, Initialize(driver.Get(), mainframe.Resource(),
                                             mainframe.Options(", QueryInstrStatus=true")));
  EXPECT_EQ(TakeError().description, L"QORBRTDSimulator: IO not available.");
  const std::vector<std::uint32_t> opcodes = mainframe.CardOpcodes();
  EXPECT_TRUE(Sent(opcodes, kOpModuleOpen));
  EXPECT_TRUE(Sent(opcodes, kOpModuleClose));
  VARIANT_BOOL initialized = VARIANT_TRUE;
  EXPECT_EQ(S_OK, driver->get_Initialized(&initialized));
  EXPECT_EQ(VARIANT_FALSE, initialized);
  EXPECT_EQ(kNotInitialized, driver->Close());
}

// The framework reads its trace keys and leaves the slot list to the library: the
// session opens, traces into the file named, and the library holds only its own item.
TEST(OpenIO, TraceKeysBesideTheSlotListInitialiseAndTrace) {
  TempFile trace("trace", ".xml");
  {
    ComPtr<IQORBRTDSimulator> driver = NewDriver();
    ASSERT_TRUE(driver);
    ASSERT_EQ(S_OK, Initialize(driver.Get(), "",
                               "Simulate=true, DriverSetup=Trace=true, TraceName=" + trace.Path() +
                                   ", slots=(1=rtd)"));
    ComPtr<IIviDriverOperation> operation = As<IIviDriverOperation>(driver.Get());
    ComBstr setup;
    EXPECT_EQ(S_OK, operation->get_DriverSetup(setup.Out()));
    EXPECT_EQ(Narrow(setup.Get()), "slots=(1=rtd)");
    EXPECT_EQ(S_OK, driver->Close());
  }
  const std::string text = trace.Read();
  EXPECT_NE(text.find("<TraceRecords"), std::string::npos);
  EXPECT_NE(text.find("get_DriverSetup"), std::string::npos);
}

TEST(GetPhysicalNames, TheChannelCollectionHoldsTheLayersNamesFromCH1) {
  ComPtr<IQORBRTDSimulator> driver = NewDriver();
  ASSERT_TRUE(driver);
  ASSERT_EQ(S_OK, Initialize(driver.Get(), "", kSimulated));
  ComPtr<IQORBRTDSimulatorChannels> channels = As<IQORBRTDSimulatorChannels>(driver.Get());
  long count = 0;
  ASSERT_EQ(S_OK, channels->get_Count(&count));
  EXPECT_EQ(8, count);
  for (long i = 1; i <= count; ++i) {
    ComBstr name;
    ASSERT_EQ(S_OK, channels->get_Name(i, name.Out()));
    EXPECT_EQ(Narrow(name.Get()), "CH" + std::to_string(i));
  }
  EXPECT_EQ(S_OK, driver->Close());
}

// Disable needs the I/O object unless simulating; the driver has none, so nothing is
// sent. With Simulate on it succeeds without asking.
TEST(GetIO, DisableWithoutSimulationFailsWithIoNotAvailable) {
  Mainframe mainframe;
  ComPtr<IQORBRTDSimulator> driver = NewDriver();
  ASSERT_TRUE(driver);
  ASSERT_EQ(S_OK, Initialize(driver.Get(), mainframe.Resource(), mainframe.Options()));
  ComPtr<IIviDriverUtility> utility = As<IIviDriverUtility>(driver.Get());
  mainframe.Clear();
  EXPECT_EQ(kSpecificDriverError, utility->Disable());
  const ErrorSeen error = TakeError();
  EXPECT_EQ(error.description, L"QORBRTDSimulator: IO not available.");
  EXPECT_TRUE(IsEqualGUID(error.iid, __uuidof(IIviDriverUtility)));
  EXPECT_TRUE(mainframe.CardOpcodes().empty());
  EXPECT_EQ(S_OK, driver->Close());

  ASSERT_EQ(S_OK, Initialize(driver.Get(), "", kSimulated));
  EXPECT_EQ(S_OK, utility->Disable());
  EXPECT_EQ(S_OK, driver->Close());
}

TEST(Lifecycle, CreatingAndReleasingWithoutInitializeReachesNoCard) {
  Mainframe mainframe;
  {
    ComPtr<IQORBRTDSimulator> driver = NewDriver();
    ASSERT_TRUE(driver);
    // Everything that needs no session answers; nothing opens one.
    ComBstr revision;
    EXPECT_EQ(S_OK, As<IIviComponentIdentity>(driver.Get())->get_Revision(revision.Out()));
    EXPECT_EQ(Narrow(revision.Get()), "3.13.11.0");
    VARIANT_BOOL initialized = VARIANT_TRUE;
    EXPECT_EQ(S_OK, driver->get_Initialized(&initialized));
    EXPECT_EQ(VARIANT_FALSE, initialized);
  }
  EXPECT_EQ(0, mainframe.emulator->AcceptedConnections());
}

// --- Released while connected --------------------------------------------------------------

// The session's channel objects hold the driver object; a client that lets go of its last
// reference without Close still closes the card session, and the DLL holds nothing after.
TEST(Lifecycle, ReleasingAConnectedObjectClosesTheCardSession) {
  Mainframe mainframe;
  {
    ComPtr<IQORBRTDSimulator> driver = NewDriver();
    ASSERT_TRUE(driver);
    ASSERT_EQ(S_OK, Initialize(driver.Get(), mainframe.Resource(), mainframe.Options()));
    mainframe.Clear();
  }
  EXPECT_TRUE(Sent(mainframe.CardOpcodes(), kOpModuleClose));
  EXPECT_TRUE(ServerIsIdle());
}

// After Close the object holds no session: its release sends nothing more.
TEST(Lifecycle, ReleasingAClosedObjectSendsNothing) {
  Mainframe mainframe;
  {
    ComPtr<IQORBRTDSimulator> driver = NewDriver();
    ASSERT_TRUE(driver);
    ASSERT_EQ(S_OK, Initialize(driver.Get(), mainframe.Resource(), mainframe.Options()));
    ASSERT_EQ(S_OK, driver->Close());
    mainframe.Clear();
  }
  EXPECT_TRUE(mainframe.emulator->Requests().empty());
  EXPECT_TRUE(ServerIsIdle());
}

// A client that kept only a channel keeps a working channel and session; its last
// release closes the session.
TEST(Lifecycle, AChannelKeptAfterTheDriverGoesStillWorksUntilReleased) {
  Mainframe mainframe;
  ComPtr<IQORBRTDSimulatorChannel> channel;
  {
    ComPtr<IQORBRTDSimulator> driver = NewDriver();
    ASSERT_TRUE(driver);
    ASSERT_EQ(S_OK, Initialize(driver.Get(), mainframe.Resource(), mainframe.Options()));
    ComPtr<IQORBRTDSimulatorChannels> channels;
    ASSERT_EQ(S_OK, driver->get_Channels(channels.Out()));
    ComBstr name = ComBstr::FromNarrow("CH2", CP_ACP);
    ASSERT_EQ(S_OK, channels->get_Item(name.Get(), channel.Out()));
  }
  mainframe.Clear();
  EXPECT_EQ(S_OK, channel->put_Output(150.25));
  double output = 0;
  EXPECT_EQ(S_OK, channel->get_Output(&output));
  EXPECT_EQ(150.25, output);
  std::vector<std::uint32_t> opcodes = mainframe.CardOpcodes();
  EXPECT_FALSE(opcodes.empty());
  EXPECT_FALSE(Sent(opcodes, kOpModuleClose));

  channel = ComPtr<IQORBRTDSimulatorChannel>();
  EXPECT_TRUE(Sent(mainframe.CardOpcodes(), kOpModuleClose));
  EXPECT_TRUE(ServerIsIdle());
}

}  // namespace
}  // namespace driver_class
