// Operations made of several exchanges: the ramp's three values, the reset of every
// card slot, and the questions to every mainframe; their order and where they stop.
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "access/library_session.h"
#include "access/slot_entry.h"
#include "instrument/imp_inherent_capability_identity.h"
#include "instrument/imp_rtd_simulator_inherent_capability_identity.h"
#include "instrument/imp_rtd_simulator_inherent_capability_utility.h"
#include "instrument/imp_rtd_simulator_state.h"
#include "tests/unit/capabilities/capability_fixture.h"
#include "tests/unit/exchange_waits.h"

namespace capabilities {
namespace {

// The tests script a status for chosen requests on an emulated mainframe, run one driver
// operation, and then compare three things: the returned status, the opcodes the emulator recorded
// and the state left in the cache or the options. CardSession works with one card behind the root
// object, while TwoMainframes builds a library session over two emulators and creates the utility
// and identity objects on it directly. The request log and the scripts live in the emulator and
// outlast a call, so a test clears the log before it counts requests.
emu::BodyWriter B() { return emu::BodyWriter(); }

// The top bit makes this negative as a signed status, which marks a failure; the literal does not
// fit a signed 32-bit value, hence the cast. The warning below has that bit clear, so it is
// positive and the operation still counts as done.
constexpr std::int32_t kChannelError = static_cast<std::int32_t>(0x800B8002);
constexpr std::int32_t kWarning = 0x00047066;

// Keeps the order of arrival and repeated codes, so comparing two lists checks both sequence and
// count. Slots and bodies are dropped here.
std::vector<std::uint32_t> Opcodes(const std::vector<emu::RecordedRequest>& requests) {
  std::vector<std::uint32_t> codes;
  for (const emu::RecordedRequest& r : requests) codes.push_back(r.opcode);
  return codes;
}

// Configure sends end resistance, ramp time and trigger level in that order and gives up at the
// first error. The cache takes the three values together or not at all: with the ramp time
// refused, the card already holds 300.0 while the cache still says 4.0.
TEST_F(CardSession, RampConfigureStopsAtTheFirstFailureAndCachesOnlyAWholeRamp) {
  struct Row {
    const char* name;
    std::uint32_t scripted;  // 0: the card answers every step itself
    std::int32_t scriptedStatus;
    std::int32_t result;
    // Includes the refused request itself, since the card has to receive it before it can refuse
    // it.
    std::vector<std::uint32_t> sent;
    bool cached;
  };
  const Row rows[] = {
      {"all accepted", 0, 0, 0, {0x000B0111, 0x000B0115, 0x000B0117}, true},
      {"ramp time refused", 0x000B0115, kChannelError, kChannelError, {0x000B0111, 0x000B0115},
       false},
      {"end resistance refused", 0x000B0111, kChannelError, kChannelError, {0x000B0111}, false},
      {"warning on the last step", 0x000B0117, kWarning, kWarning,
       {0x000B0111, 0x000B0115, 0x000B0117}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Cache records count from zero, so index 1 is CH2, whereas card->Channel counts from one.
    // Going back to a default ramp (4.0, 0.001, 5000.0) keeps values cached by an earlier row from
    // passing as this row's result.
    Cache().channelRecords[1].ramp = RTDSimulatorRamp();
    mainframe->ClearRequests();
    if (row.scripted != 0) mainframe->Script(row.scripted, emu::Reply::Status(row.scriptedStatus));
    EXPECT_EQ(row.result, StatusOf([&] { return Ramp("CH2").Configure(300.0, 2.0, 150.0); }));
    EXPECT_EQ(row.sent, Opcodes(CardRequests()));
    const RTDSimulatorRamp& ramp = Cache().channelRecords[1].ramp;
    // Either the three new values or the three defaults are expected; a mixture would mean that a
    // half-finished ramp had been cached.
    EXPECT_EQ(row.cached ? 300.0 : 4.0, ramp.EndResistance);
    EXPECT_EQ(row.cached ? 2.0 : 0.001, ramp.RampTime);
    EXPECT_EQ(row.cached ? 150.0 : 5000.0, ramp.TriggerOutputLevel);
    // Gives the next row a clean emulator even if this row's scripted request was never sent.
    mainframe->ClearScriptsAndFaults();
  }
  // A refused second step leaves the first value on the card.
  EXPECT_EQ(300.0, card->Channel(2).endResistance);
}

// The error planted first must be gone after the reset, and the warning must be the single record
// left. The queue therefore has to be emptied before the card's answer is recorded, or the warning
// would be lost too.
TEST_F(CardSession, ResetEmptiesTheErrorQueueAndReturnsTheCardsWarning) {
  Library().errorQueue->SetError(kChannelError);
  mainframe->Script(emu::kOpModuleReset, emu::Reply::Status(kWarning));
  EXPECT_EQ(kWarning, root->utility->Reset());
  ASSERT_EQ(1u, Library().errorQueue->Records().size());
  EXPECT_EQ(kWarning, Library().errorQueue->Records().front().GetCode());

  mainframe->Script(emu::kOpModuleReset, emu::Reply::Status(kChannelError));
  EXPECT_EQ(kChannelError, StatusOf([&] { return root->utility->Reset(); }));
}

// The card is reset first and the options are restored only after that succeeded. Both options are
// switched off beforehand so that a restore to true can be seen.
TEST_F(CardSession, ResetWithDefaultsResetsTheCardThenTheOptions) {
  ASSERT_EQ(0, root->driverOperation->put_RangeCheck(false));
  ASSERT_EQ(0, root->driverOperation->put_Cache(false));
  // A script answers one request: the first ResetWithDefaults fails on it, and the second gets the
  // card's own answer.
  mainframe->Script(emu::kOpModuleReset, emu::Reply::Status(kChannelError));
  EXPECT_EQ(kChannelError, StatusOf([&] { return root->utility->ResetWithDefaults(); }));
  // Starts as true so that the false expected below has to come from the getter.
  bool value = true;
  root->driverOperation->get_RangeCheck(&value);
  EXPECT_FALSE(value);  // a failed reset leaves the options alone

  EXPECT_EQ(0, root->utility->ResetWithDefaults());
  root->driverOperation->get_RangeCheck(&value);
  EXPECT_TRUE(value);
  root->driverOperation->get_Cache(&value);
  EXPECT_TRUE(value);
  // One reset for the failed call and one for the successful call; restoring the options adds no
  // request to the card.
  EXPECT_EQ(std::vector<std::uint32_t>({emu::kOpModuleReset, emu::kOpModuleReset}),
            Opcodes(CardRequests()));
}

// Two mainframes with a card each, connected without the root (which takes one card
// only), so that the operations that ask every card or every mainframe meet two.
class TwoMainframes : public ::testing::Test {
 protected:
  // Cards and texts are put in place before the session connects. A failed ASSERT here ends the
  // setup, and googletest then skips the test body.
  void SetUp() override {
    for (auto& mainframe : mainframes) {
      mainframe = emu::CardEmulator::OnRandomLoopback();
      mainframe->Insert(kCardSlot, std::make_shared<emu::RtdCardModel>());
    }
    // The texts differ between the mainframes so that a result shows which one supplied it and in
    // which order they were asked.
    mainframes[0]->Mainframe().SetFirmware("fw A");
    mainframes[1]->Mainframe().SetFirmware("fw B");
    mainframes[0]->Mainframe().SetMainframeModel("frame A");
    mainframes[1]->Mainframe().SetMainframeModel("frame B");
    std::vector<SlotEntry> slots;
    // Both addresses go into one comma-separated text, and the setup string names a slot for each
    // of the two cards. The slots list passes from Initialize to Connect, so these calls cannot
    // change places.
    ASSERT_EQ(0, library.Initialize(10, ResourceOf(*mainframes[0]) + "," + ResourceOf(*mainframes[1]),
                                    "DriverSetup=slots=(3,103)", slots, false));
    ASSERT_EQ(0, library.slotManager->Connect(slots, 1, 1));
    exchange_waits::Patient(*library.slotManager);
    // Without a root object nothing else in this fixture marks the state as connected, and the
    // objects under test are built on this state.
    state.SetConnected(true);
  }

  // Filters one emulator's log by slot, in order of arrival. Card requests carry kCardSlot and the
  // mainframe questions carry slot 0, so the two kinds can be checked apart. The index must be 0
  // or 1.
  std::vector<std::uint32_t> Sent(int mainframe, std::uint8_t slot) const {
    std::vector<std::uint32_t> codes;
    for (const emu::RecordedRequest& r : mainframes[mainframe]->Requests()) {
      if (r.slot == slot) codes.push_back(r.opcode);
    }
    return codes;
  }

  // Members are destroyed in reverse order, so the session goes away while both emulators still
  // exist. Declaring the emulators after the session would turn that round.
  std::unique_ptr<emu::CardEmulator> mainframes[2];
  LibrarySession library;
  ImpRTDSimulatorState state;
};

// The first card withholds its reply until the second card got its request: a reset
// that read each reply before sending the next request would never get that far.
TEST_F(TwoMainframes, ResetSendsToEveryCardBeforeReadingAReply) {
  ImpRTDSimulatorInherentCapabilityUtility utility(library, state);
  // The rule matches the reset opcode and is added to the first mainframe alone, so the second
  // card can answer at once.
  emu::FaultRule held;
  held.fault = emu::Fault::kHold;
  held.opcode = emu::kOpModuleReset;
  mainframes[0]->AddFault(held);
  // Must happen before the reset starts, since the waits below count requests from an empty log.
  for (auto& mainframe : mainframes) mainframe->ClearRequests();
  // The reset blocks on the withheld reply, so it runs on its own thread and leaves this one free
  // to release it.
  auto reset = std::async(std::launch::async, [&] { return StatusOf([&] { return utility.Reset(); }); });
  // A release lets go only of replies held so far: the first card's request is
  // waited for too.
  const bool sentUpFront = mainframes[1]->WaitForRequests(1, exchange_waits::kPatient) &&
                           mainframes[0]->WaitForRequests(1, exchange_waits::kPatient);
  // Released even when a wait timed out. Otherwise the reset thread would stay blocked, and get()
  // with it; this is also why the outcome is kept in a variable and checked afterwards.
  mainframes[0]->ReleaseHeld();
  EXPECT_TRUE(sentUpFront) << "the second card got no request while the first one's reply was awaited";
  // Joins the reset before the logs are read, so no request can still arrive during the
  // comparison.
  EXPECT_EQ(0, reset.get());
  for (int mainframe = 0; mainframe < 2; ++mainframe) {
    EXPECT_EQ(std::vector<std::uint32_t>{emu::kOpModuleReset}, Sent(mainframe, kCardSlot)) << mainframe;
  }
}

// The statuses of the cards are merged and not overwritten: a warning followed by 0 stays the
// warning.
TEST_F(TwoMainframes, ResetReportsAWarningOfTheFirstCardDespiteSuccessOfTheSecond) {
  ImpRTDSimulatorInherentCapabilityUtility utility(library, state);
  mainframes[0]->Script(emu::kOpModuleReset, emu::Reply::Status(kWarning));
  EXPECT_EQ(kWarning, utility.Reset());
}

// The mainframes are asked in order and each answer replaces the one before, so "fw A" gives way
// to "fw B". An error from the first ends the loop before the second is asked.
TEST_F(TwoMainframes, FirmwareRevisionIsTheLastMainframesAndStopsAtAFailure) {
  ImpRTDSimulatorInherentCapabilityIdentity identity(library, state);
  std::string revision;
  EXPECT_EQ(0, identity.get_InstrumentFirmwareRevision(&revision));
  EXPECT_EQ("fw B", revision);

  // The first call has already asked this mainframe; without the clearing, the final check for an
  // empty log would fail.
  mainframes[1]->ClearRequests();
  mainframes[0]->Script(emu::kOpMainframeFirmware, emu::Reply::Status(kChannelError));
  EXPECT_EQ(kChannelError,
            StatusOf([&] { return identity.get_InstrumentFirmwareRevision(&revision); }));
  // After a failure the output does not keep the earlier "fw B" but holds this fixed text.
  EXPECT_EQ("Not available while simulating", revision);
  EXPECT_TRUE(Sent(1, 0).empty());
}

// The generic object asks the mainframes and joins their answers with commas in connection order.
// The card's own object answers with a constant, which the empty request log confirms.
TEST_F(TwoMainframes, GenericModelJoinsTheMainframesModelsWhileTheCardNamesItself) {
  ImpInherentCapabilityIdentity generic(library, state);
  std::string model;
  EXPECT_EQ(0, generic.get_InstrumentModel(&model));
  EXPECT_EQ("frame A,frame B", model);

  ImpRTDSimulatorInherentCapabilityIdentity card(library, state);
  mainframes[0]->ClearRequests();
  EXPECT_EQ(0, card.get_InstrumentModel(&model));
  EXPECT_EQ("qm3300-4251", model);
  EXPECT_TRUE(mainframes[0]->Requests().empty());
}

}  // namespace
}  // namespace capabilities
