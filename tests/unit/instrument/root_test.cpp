// The root's life cycle: Initialize, Close, the Initialized query and destruction.
#include "access/stack_errors.h"
#include "access/status_codes.h"
#include "tests/emulator/emu_body.h"
#include "tests/unit/instrument/instrument_fixture.h"

namespace instrument_test {
namespace {

class RootTest : public InstrumentTest {
 protected:
  bool Initialized() {
    // Starts as false, so a query that wrote nothing would read as not initialized.
    bool value = false;
    root->get_Initialized(&value);
    return value;
  }
};

TEST_F(RootTest, SecondInitializeFailsAndLeavesTheSessionClosed) {
  InitializeSimulated();
  // The refused call is not without effect: it also ends the session that was open and empties the
  // channel records, so the caller has to initialize again.
  EXPECT_EQ(CodeOf([&] { root->Initialize("", false, false, kSimulatedOptions); }), kIviAlreadyInitialized);
  EXPECT_FALSE(Initialized());
  EXPECT_TRUE(Cache().channelRecords.empty());
}

TEST_F(RootTest, CloseNeedsAnInitializedSession) {
  root = std::make_unique<ImpRTDSimulator>();
  EXPECT_EQ(CodeOf([&] { root->Close(); }), kIviNotInitialized);
  InitializeSimulated();
  EXPECT_EQ(root->Close(), 0);
  // A session already closed gives the same code as one never initialized.
  EXPECT_EQ(CodeOf([&] { root->Close(); }), kIviNotInitialized);
}

TEST_F(RootTest, InitializedQueryRefusesANullPointer) {
  root = std::make_unique<ImpRTDSimulator>();
  try {
    root->get_Initialized(nullptr);
    FAIL() << "no exception";
  } catch (const QORBException& failure) {
    EXPECT_EQ(failure.code, kIviNullPointer);
    // The message names ImpInherent, although the call is made on the root.
    EXPECT_EQ(failure.message, "Null pointer passed for method ImpInherent::get_Initialized, parameter val.");
  }
}

TEST_F(RootTest, TwoCardsAreRefusedAfterBothWereOpened) {
  StartMainframe();
  auto second = std::make_shared<emu::RtdCardModel>();
  mainframe->Insert(2, second);
  EXPECT_EQ(CodeOf([&] {
              root->Initialize(ResourceOf(*mainframe), false, false, "DriverSetup=slots=(1,2)");
            }),
            kLibOneSlotOnly);
  // The number of cards is judged only after each slot was opened, so a refusal has to close what
  // it opened; the close count below checks that for the first card.
  EXPECT_EQ(card->OpenCount(), 1);
  EXPECT_EQ(second->OpenCount(), 1);
  EXPECT_FALSE(Initialized());
  EXPECT_EQ(card->CloseCount(), 1);
}

TEST_F(RootTest, FailedInitializeLeavesTheSessionClosed) {
  StartMainframe();
  struct Case {
    const char* name;
    std::string resource;
    std::string options;
    std::int32_t code;
  };
  // The cases run one after another on the same root, so each failure must leave it ready for
  // another Initialize. The lower-case resource carries the emulator's real address, which leaves
  // the letter case as the only reason for its refusal.
  const std::vector<Case> cases = {
      {"lower-case resource", "tcpip0::" + mainframe->Address() + "::instr", "DriverSetup=slots=(1)",
       kIviResourceUnknown},
      {"nobody listening", "TCPIP0::127.254.253.252::INSTR", "DriverSetup=slots=(1)", kLibCannotConnect},
      {"simulation without slots", "", "Simulate=True", kLibSimulationNeedsSlots},
      {"unknown option", "", "Simulate=True, Foo=1, DriverSetup=slots=(1=rtd)", kIviInvalidValue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CodeOf([&] { root->Initialize(c.resource, false, false, c.options); }), c.code);
    EXPECT_FALSE(Initialized());
  }
  // The session can be initialized after all of them.
  InitializeOnCard();
  EXPECT_TRUE(Initialized());
}

TEST_F(RootTest, ChannelCountFailureFailsInitialize) {
  StartMainframe();
  constexpr std::int32_t kFirmwareFault = static_cast<std::int32_t>(0x800B8003);
  // This request goes out during Initialize, after the card was opened, so the failure must also
  // close the card again.
  mainframe->Script(0x000B0001, emu::Reply::Status(kFirmwareFault));
  EXPECT_EQ(CodeOf([&] { InitializeOnCard(); }), kFirmwareFault);
  EXPECT_FALSE(Initialized());
  EXPECT_EQ(card->CloseCount(), 1);
}

// A channel count no card can have is refused before it is stored or sized anything;
// 0 to 256 are taken.
TEST_F(RootTest, ChannelCountOutsideZeroTo256IsABadResponse) {
  StartMainframe();
  // 257 and -1 lie just outside the accepted range and 256 and 0 on its edges. The order matters
  // too: the refused counts come first, while the cache still holds its default of 8.
  const struct {
    std::int32_t count;
    std::int32_t code;
  } cases[] = {{257, StackErrBadResponse}, {-1, StackErrBadResponse},
               {0x7FFFFFFF, StackErrBadResponse}, {256, 0}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    mainframe->Script(0x000B0001, emu::Reply::Of(0, emu::BodyWriter().I32(c.count)));
    EXPECT_EQ(CodeOf([&] { InitializeOnCard(); }), c.code);
    EXPECT_EQ(Initialized(), c.code == 0);
    if (c.code == 0) {
      EXPECT_EQ(Cache().channelCount, c.count);
      EXPECT_EQ(Cache().channelRecords.size(), static_cast<std::size_t>(c.count));
      // Without this Close the next round would be refused as already initialized.
      root->Close();
    } else {
      EXPECT_EQ(Cache().channelCount, 8);
      EXPECT_TRUE(Cache().channelRecords.empty());
    }
  }
  // The collection is sized by the counts that were taken, never by a refused one.
  root = std::make_unique<ImpRTDSimulator>();
  mainframe->Script(0x000B0001, emu::Reply::Of(0, emu::BodyWriter().I32(0x7FFFFFFF)));
  EXPECT_EQ(CodeOf([&] { InitializeOnCard(); }), StackErrBadResponse);
  // The refused count leaves the default of eight in force: the eighth name exists and the ninth
  // does not.
  EXPECT_EQ(root->channels->get_Name(8), "CH8");
  EXPECT_EQ(CodeOf([&] { root->channels->get_Name(9); }), kIviUnknownNameInSelector);
}

TEST_F(RootTest, CloseDropsChannelRecordsAndKeepsCardWideSettings) {
  InitializeSimulated();
  root->put_Mode(1003);
  root->put_Delay(9);
  Channel("CH1").put_Output(10.0);
  // Set directly in the cache, to see whether Close leaves the trigger's settings alone as well.
  Cache().trigger.TriggerOutputReferenceChannel = "CH2";
  root->Close();
  EXPECT_TRUE(Cache().channelRecords.empty());
  EXPECT_EQ(Cache().Mode, 1003);
  EXPECT_EQ(Cache().Delay, 9);
  EXPECT_EQ(Cache().trigger.TriggerOutputReferenceChannel, "CH2");
  EXPECT_EQ(CodeOf([&] { Channel("CH1").put_Output(1.0); }), kIviNotInitialized);

  root->Initialize("", false, false, kSimulatedOptions);
  ASSERT_EQ(Cache().channelRecords.size(), 8u);
  // Initialize builds the records anew, so the 10.0 written before Close is gone and the preset is
  // back.
  EXPECT_EQ(Record(1).Output, 99999.0);
}

TEST_F(RootTest, ClearedThrowFlagsTurnErrorsIntoResults) {
  root = std::make_unique<ImpRTDSimulator>();
  root->Session().errorQueue->SetThrowFlags(false, false);
  EXPECT_EQ(root->put_Mode(1001), kIviNotInitialized);
  std::int32_t mode = 0;
  EXPECT_EQ(root->get_Mode(&mode), kIviNotInitialized);
  // With throwing off, a failed lookup comes back as a null pointer, so a caller in this mode must
  // check the result before using it.
  EXPECT_EQ(root->channels->get_Item("CH9"), nullptr);
}

TEST_F(RootTest, DestructionClosesTheCardAndNeverThrows) {
  StartMainframe();
  // Destroys the root that StartMainframe made, with no session to close; the single close counted
  // at the end therefore belongs to the second root.
  root.reset();  // never initialized
  root = std::make_unique<ImpRTDSimulator>();
  InitializeOnCard();
  root.reset();
  EXPECT_EQ(card->CloseCount(), 1);
}

}  // namespace
}  // namespace instrument_test
