// The error queue's instrument poll and error query against an emulated mainframe
// on a loopback address, through a real session, slot manager and transport.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "access/error_queue.h"
#include "access/library_session.h"
#include "access/slot_connection_manager.h"
#include "access/slot_entry.h"
#include "access/stack_errors.h"
#include "access/stack_opcodes.h"
#include "access/status_codes.h"
#include "tests/emulator/card_emulator.h"
#include "tests/unit/exchange_waits.h"

namespace {

constexpr std::int32_t kRtd = 10;
constexpr std::uint8_t kCardSlot = 3;

class InstrumentPollTest : public ::testing::Test {
 protected:
  // The card must be in its slot before Connect opens the session, and the test keeps a shared
  // pointer to it so that it can push errors later.
  void SetUp() override {
    mainframe = emu::CardEmulator::OnRandomLoopback();
    card = std::make_shared<emu::GenericModule>(kRtd);
    mainframe->Insert(kCardSlot, card);
  }

  // Initialises and connects the session to the emulated card in slot 3.
  void Connect(bool queryStatus) {
    std::vector<SlotEntry> slots;
    const std::string options = std::string("QueryInstrStatus=") + (queryStatus ? "True" : "False") +
                                ", DriverSetup=slots=(3=rtd)";
    // The options decide whether a successful CheckStatus asks the card at all, and they map slot
    // 3 to the card type. Initialize fills the slot list that Connect then uses, so the two calls
    // cannot be swapped.
    ASSERT_EQ(session.Initialize(kRtd, "TCPIP0::" + mainframe->Address() + "::INSTR", options, slots, false),
              kSuccess);
    ASSERT_EQ(session.slotManager->Connect(slots, 1, 1), kSuccess);
    exchange_waits::Patient(*session.slotManager);
    // Requests recorded while connecting are dropped, so the tests see only those that the error
    // queue caused.
    mainframe->ClearRequests();
  }

  // Opcodes of the requests that reached the card's slot.
  std::vector<std::uint32_t> CardRequests() const {
    std::vector<std::uint32_t> ops;
    for (const emu::RecordedRequest& r : mainframe->Requests()) {
      if (r.slot == kCardSlot) ops.push_back(r.opcode);
    }
    return ops;
  }

  ErrorQueue& Queue() { return *session.errorQueue; }

  // The session is declared last and so is destroyed first, while the emulator it is connected to
  // still exists.
  std::unique_ptr<emu::CardEmulator> mainframe;
  std::shared_ptr<emu::GenericModule> card;
  LibrarySession session;
};

}  // namespace

TEST_F(InstrumentPollTest, ErrorsOnTheCardAreReportedThenQueried) {
  Connect(true);
  EXPECT_EQ(Queue().CheckStatus(0), 0);  // an empty error list
  card->PushError(kRtdFwNoChannelEnabled);
  card->PushError(kRtdFwInvalidMode);
  try {
    Queue().CheckStatus(0);
    FAIL() << "no throw";
  } catch (const QORBException& e) {
    EXPECT_EQ(e.code, kIviInstrumentStatus);
    EXPECT_EQ(e.message, "Instrument error detected.  Use ErrorQuery() to determine the error(s).");
  }
  Queue().SetThrowFlags(false, false);
  // The poll only counts. The same two errors are reported again because CheckStatus took neither
  // of them off the card.
  EXPECT_EQ(Queue().CheckStatus(0), kIviInstrumentStatus);
  EXPECT_TRUE(Queue().Records().empty());
  EXPECT_EQ(Queue().Current().code, 0);

  std::int32_t code = 0;
  std::string message;
  EXPECT_EQ(Queue().ErrorQuery(&code, &message), 0);
  EXPECT_EQ(code, kRtdFwNoChannelEnabled);
  // A text for a code that came from the card has no driver error code in front, unlike the text
  // of a recorded error.
  EXPECT_EQ(message, "None of the channels are enabled");
  EXPECT_EQ(Queue().ErrorQuery(&code, &message), 0);
  EXPECT_EQ(code, kRtdFwInvalidMode);
  EXPECT_EQ(Queue().ErrorQuery(&code, &message), 0);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(message, "Success.");
  EXPECT_EQ(Queue().CheckStatus(0), 0);

  // The first three counts are the empty check, the one that threw and the one that returned.
  // Three queries follow, two with an error and one finding the list empty, and then the last
  // check counts once more.
  const std::vector<std::uint32_t> expected = {OpErrorCount, OpErrorCount, OpErrorCount, OpErrorQuery,
                                               OpErrorQuery, OpErrorQuery, OpErrorCount};
  EXPECT_EQ(CardRequests(), expected);
  for (const emu::RecordedRequest& r : mainframe->Requests()) {
    // An error query carries the single byte 0xFF, and a count request has an empty body.
    const std::vector<std::uint8_t> body =
        r.opcode == OpErrorQuery ? std::vector<std::uint8_t>{0xFF} : std::vector<std::uint8_t>{};
    EXPECT_EQ(r.body, body);
  }
}

TEST_F(InstrumentPollTest, NoPollWithoutQueryStatusOrAfterAFailure) {
  Connect(false);
  card->PushError(kRtdFwInvalidMode);
  // The card holds an error, yet success is returned because the poll is switched off in the
  // options.
  EXPECT_EQ(Queue().CheckStatus(0), 0);
  Queue().SetThrowFlags(false, false);
  EXPECT_EQ(Queue().CheckStatus(kRtdFwInvalidMode), kRtdFwInvalidMode);
  EXPECT_TRUE(CardRequests().empty());
  // A recorded error is handed out before the card is asked.
  std::int32_t code = 0;
  std::string message;
  EXPECT_EQ(Queue().ErrorQuery(&code, &message), 0);
  EXPECT_EQ(message, "Driver error code 0x800b800e : Invalid mode specified");
  EXPECT_TRUE(CardRequests().empty());
}

// Odd answers of the card: returned as the poll's or the query's status, never
// recorded or thrown. A silent card comes last: its connection counts as lost after.
TEST_F(InstrumentPollTest, TransportFailuresAndOddRepliesAreReturned) {
  Connect(true);
  card->PushError(kRtdFwInvalidMode);
  // The card really holds one error, so a normal count would give the instrument status. The
  // scripted reply hides it.
  mainframe->Script(OpErrorCount, emu::Reply::Status(0));  // the count is missing: read as 0
  EXPECT_EQ(Queue().CheckStatus(0), 0);
  // A negative status in the reply is returned as it stands, in place of the general instrument
  // status.
  mainframe->Script(OpErrorCount, emu::Reply::Status(kRtdFwInternalError));
  EXPECT_EQ(Queue().CheckStatus(0), kRtdFwInternalError);

  std::int32_t code = -1;
  std::string message;
  // A reply without an argument frame counts as success with no error, so the code goes from -1 to
  // 0.
  mainframe->Script(OpErrorQuery, emu::Reply::WithoutArguments());
  EXPECT_EQ(Queue().ErrorQuery(&code, &message), 0);
  EXPECT_EQ(code, 0);
  // Here the query itself fails, and the outputs are still set to 0 and the success text.
  mainframe->Script(OpErrorQuery, emu::Reply::Status(kRtdFwInternalError));
  EXPECT_EQ(Queue().ErrorQuery(&code, &message), kRtdFwInternalError);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(message, "Success.");

  // The rule is limited to the count operation.
  emu::FaultRule silent;
  silent.fault = emu::Fault::kNeverAnswer;
  silent.opcode = OpErrorCount;
  mainframe->AddFault(silent);
  {
    // The short wait lives only inside this block, so the silent card costs little time and the
    // wait does not outlast the one call that needs it.
    exchange_waits::ShortWait onlyTheSilentCount(*session.slotManager);
    EXPECT_EQ(Queue().CheckStatus(0), StackErrTimeout);
  }
  EXPECT_TRUE(Queue().Records().empty());
  EXPECT_EQ(Queue().Current().code, 0);
}

TEST(InstrumentPollSimulated, SimulationSendsNothing) {
  LibrarySession session;
  std::vector<SlotEntry> slots;
  // The poll is switched on here as well, so the 0 from CheckStatus comes from the simulation and
  // not from a disabled option.
  ASSERT_EQ(session.Initialize(kRtd, "", "Simulate=True, QueryInstrStatus=True, DriverSetup=slots=(1=rtd)",
                               slots, false),
            kSuccess);
  ASSERT_EQ(session.slotManager->Connect(slots, 1, 1), kSuccess);
  EXPECT_EQ(session.errorQueue->CheckStatus(0), 0);
  // The start value of -1 shows that the query writes its outputs even when no instrument is
  // there.
  std::int32_t code = -1;
  std::string message;
  EXPECT_EQ(session.errorQueue->ErrorQuery(&code, &message), 0);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(message, "Success.");
}
