// The slot connection manager against emulated mainframes on loopback
// addresses (each its own 127.x.y.z on port 7117): entries and their order,
// the requests on the wire, failures with their records, and simulation.

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "access/error_queue.h"
#include "access/library_session.h"
#include "access/session_options.h"
#include "access/slot_connection_manager.h"
#include "access/slot_entry.h"
#include "access/stack.h"
#include "access/status_codes.h"
#include "tests/emulator/card_emulator.h"
#include "tests/emulator/emu_body.h"
#include "tests/unit/exchange_waits.h"

namespace {

using std::chrono::seconds;
constexpr std::int32_t kRtd = 10;
// Only bounds a failing test.
constexpr auto kDeadline = exchange_waits::kPatient;

std::shared_ptr<emu::GenericModule> Card(std::int32_t type = kRtd) {
  return std::make_shared<emu::GenericModule>(type);
}

// The address sits in the middle of the string, so a test that wants the bare address calls
// Address() instead.
std::string Resource(const emu::CardEmulator& e) { return "TCPIP0::" + e.Address() + "::INSTR"; }

// The part of a recorded request that the tests compare. Request bodies are left out, so an
// expected list states only which slot was asked for what, and in which order.
struct Wire {
  std::uint8_t slot;
  std::uint32_t opcode;
  bool operator==(const Wire& o) const { return slot == o.slot && opcode == o.opcode; }
};

// gtest prints a mismatch through this operator. The slot is widened to int because a std::uint8_t
// would be streamed as a character, and std::dec undoes std::hex, which would otherwise stick to
// the stream for the numbers that follow.
std::ostream& operator<<(std::ostream& out, const Wire& w) {
  return out << "{slot " << int{w.slot} << ", 0x" << std::hex << w.opcode << std::dec << "}";
}

// Besides reducing the requests to slot and opcode, this checks the tag of each one, so a test
// that compares wires also fails on a bad tag. EXPECT is used because the ASSERT macros need a
// function that returns void.
std::vector<Wire> WireOf(const emu::CardEmulator& e) {
  std::vector<Wire> wire;
  for (const emu::RecordedRequest& r : e.Requests()) {
    EXPECT_TRUE(r.tagValid);
    wire.push_back({r.slot, r.opcode});
  }
  return wire;
}

constexpr std::uint32_t kOpen = emu::kOpModuleOpen;
constexpr std::uint32_t kClose = emu::kOpModuleClose;
constexpr std::uint32_t kType = emu::kOpModuleType;

class SlotConnectionTest : public ::testing::Test {
 protected:
  // Parses the slot list for the mainframes as the session would.
  std::vector<SlotEntry> Slots(const std::vector<const emu::CardEmulator*>& mainframes,
                               const std::string& list) {
    // Each resource gets a comma after it, the last one too, so Initialize has to accept a
    // trailing comma.
    std::string resources;
    for (const emu::CardEmulator* e : mainframes) resources += Resource(*e) + ",";
    std::vector<SlotEntry> slots;
    EXPECT_EQ(session.Initialize(kRtd, resources, "DriverSetup=slots=(" + list + ")", slots, false), kSuccess);
    return slots;
  }

  SlotConnectionManager& Manager() { return *session.slotManager; }

  // Index 0 is asked for although no session is left, so GetSession must answer nullptr for it and
  // not fail.
  void ExpectDisconnected() {
    EXPECT_EQ(Manager().GetEntryCount(), 0);
    EXPECT_EQ(Manager().GetSession(0), nullptr);
  }

  // gtest builds a new fixture object for each test, so entries, error records and the simulation
  // switch do not carry over from one test to another. Within one test, the loops over cases do
  // share this session.
  LibrarySession session;
};

TEST_F(SlotConnectionTest, OneMainframeEntriesAndRequestOrder) {
  auto mainframe = emu::CardEmulator::OnRandomLoopback();
  mainframe->Insert(3, Card());
  ASSERT_EQ(Manager().Connect(Slots({mainframe.get()}, "3=rtd"), 1, 1), kSuccess);

  // One configured card gives two entries, because Connect adds an entry for the mainframe itself,
  // with slot 0, behind the card. The count is asserted since GetEntry throws for an index past
  // the end.
  ASSERT_EQ(Manager().GetEntryCount(), 2);
  const SlotEntry card = Manager().GetEntry(0);
  const SlotEntry own = Manager().GetEntry(1);
  EXPECT_EQ(card.ipAddr, mainframe->Address());
  EXPECT_EQ(card.slot, 3);
  EXPECT_EQ(card.type, kRtd);
  EXPECT_EQ(card.id, "rtd");
  EXPECT_FALSE(card.IsChassis());
  EXPECT_EQ(own.ipAddr, mainframe->Address());
  EXPECT_EQ(own.slot, 0);
  EXPECT_EQ(own.type, ModuleTypeMainframe);
  EXPECT_TRUE(own.IsChassis());
  // The searches return entry indices and not slot numbers: the card in slot 3 is found as index
  // 0.
  EXPECT_EQ(Manager().FindSlotsOfType(kRtd), std::vector<std::int32_t>{0});
  EXPECT_EQ(Manager().FindSlotsOfType(ModuleTypeMainframe), std::vector<std::int32_t>{1});
  EXPECT_EQ(Manager().FindModuleSlots(), std::vector<std::int32_t>{0});
  // GetSession counts transport sessions and not entries. One session was requested, so index 1
  // gives nullptr although entry 1 exists.
  EXPECT_NE(Manager().GetSession(0), nullptr);
  EXPECT_EQ(Manager().GetSession(1), nullptr);
  EXPECT_EQ(Manager().GetSession(-1), nullptr);
  // The start values differ from the expected 25 and 0, so the checks prove that GetTimeout wrote
  // both.
  std::int32_t s = 0, ns = -1;
  EXPECT_EQ(Manager().GetTimeout(&s, &ns), kSuccess);
  EXPECT_EQ(s, 25);
  EXPECT_EQ(ns, 0);
  EXPECT_EQ(Manager().GetTimeout(nullptr, &ns), kLibNullPointer);

  // OpenSlots takes entry indices, so the result of FindSlotsOfType can be passed straight in.
  EXPECT_EQ(Manager().OpenSlots(Manager().FindSlotsOfType(kRtd)), kSuccess);
  EXPECT_TRUE(mainframe->Module(3)->IsOpen());

  // Simulation switched on at run time: nothing goes out.
  EXPECT_EQ(session.PutSimulate(true), kSuccess);
  EXPECT_TRUE(Manager().GetSimulation());
  EXPECT_EQ(Manager().OpenSlots({0}), kSuccess);
  // Simulation has to be off again before Disconnect, or the close requests expected below would
  // not reach the mainframe.
  EXPECT_EQ(session.PutSimulate(false), kSuccess);

  EXPECT_EQ(Manager().Disconnect(), kSuccess);
  ExpectDisconnected();
  // The single open shows that the simulated OpenSlots sent nothing. No module-type request comes
  // first, since Connect ran with verify mode 1. The closes follow the entry order, card and then
  // mainframe.
  EXPECT_EQ(WireOf(*mainframe), (std::vector<Wire>{{3, kOpen}, {3, kClose}, {0, kClose}}));
  EXPECT_EQ(mainframe->Module(3)->CloseCount(), 1);
}

TEST_F(SlotConnectionTest, ModuleTypeCheckByVerifyMode) {
  // Modes 0 and 2 both ask for the module type. Mode 0 adopts the answer, while mode 2 compares it
  // with the configured type.
  const struct {
    std::int32_t verifyMode;
    std::int32_t configuredType;
    std::int32_t status;
    std::int32_t typeAfter;  // of entry 0, when connected
  } cases[] = {
      {0, 7, kSuccess, kRtd},           // the reported type replaces the configured one
      {2, kRtd, kSuccess, kRtd},
      {2, 7, kLibModuleNotAtSlot, 0},   // a differing type fails and disconnects
  };
  auto mainframe = emu::CardEmulator::OnRandomLoopback();
  mainframe->Insert(4, Card());
  for (const auto& c : cases) {
    // All cases share one mainframe, so its record is emptied to keep the requests of the previous
    // case out of the comparison.
    mainframe->ClearRequests();
    // The entry is built by hand and not parsed from a list, which lets the configured type differ
    // from what the card reports.
    const std::vector<SlotEntry> slots = {SlotEntry(mainframe->Address(), c.configuredType, 4)};
    EXPECT_EQ(Manager().Connect(slots, c.verifyMode, 1), c.status) << c.verifyMode;
    if (c.status == kSuccess) {
      EXPECT_EQ(Manager().GetEntry(0).type, c.typeAfter);
      EXPECT_EQ(Manager().GetEntry(1).type, ModuleTypeMainframe);
      EXPECT_EQ(Manager().Disconnect(), kSuccess);
      // The mainframe's own entry is asked for its type as well, so two type requests precede the
      // two closes.
      EXPECT_EQ(WireOf(*mainframe),
                (std::vector<Wire>{{4, kType}, {0, kType}, {4, kClose}, {0, kClose}}));
    } else {
      ExpectDisconnected();
      // The mismatch at slot 4 ends the check before slot 0 is asked, yet both entries are still
      // closed.
      EXPECT_EQ(WireOf(*mainframe), (std::vector<Wire>{{4, kType}, {4, kClose}, {0, kClose}}));
    }
  }
}

// A warning in the module-type reply lets the check go on: the entry is checked (or
// takes the reported type) and the manager stays connected.
TEST_F(SlotConnectionTest, WarningInTheModuleTypeReplyLetsTheCheckGoOn) {
  constexpr std::int32_t kWarning = 0x000B8005;
  auto mainframe = emu::CardEmulator::OnRandomLoopback();
  mainframe->Insert(4, Card());
  for (const std::int32_t verifyMode : {0, 2}) {
    SCOPED_TRACE(verifyMode);
    // The reply carries the warning together with a valid type, and it is scripted anew for each
    // Connect of the loop.
    mainframe->Script(kType, emu::Reply::Of(kWarning, emu::BodyWriter().I32(kRtd)), 1, 4);
    const std::vector<SlotEntry> slots = {SlotEntry(mainframe->Address(), kRtd, 4)};
    EXPECT_EQ(Manager().Connect(slots, verifyMode, 1), kSuccess);
    ASSERT_EQ(Manager().GetEntryCount(), 2);
    EXPECT_EQ(Manager().GetEntry(0).type, kRtd);
    EXPECT_EQ(Manager().Disconnect(), kSuccess);
  }
  // A second slot's mismatch is still found after the warning.
  mainframe->Script(kType, emu::Reply::Of(kWarning, emu::BodyWriter().I32(kRtd)), 1, 4);
  // Nothing is inserted in slot 5, so its reported type cannot match kRtd. The warning from slot 4
  // must neither end the check early nor hide this later error.
  const std::vector<SlotEntry> slots = {SlotEntry(mainframe->Address(), kRtd, 4),
                                        SlotEntry(mainframe->Address(), kRtd, 5)};
  EXPECT_EQ(Manager().Connect(slots, 2, 1), kLibModuleNotAtSlot);
  ExpectDisconnected();
}

TEST_F(SlotConnectionTest, TwoMainframesOpenRequestsGoOutBeforeAnyReply) {
  auto first = emu::CardEmulator::OnRandomLoopback();
  auto second = emu::CardEmulator::OnRandomLoopback();
  first->Insert(2, Card());
  second->Insert(1, Card());
  // Card numbers step by 100 per mainframe: 2 is slot 2 of the first, 101 is slot 1 of the second.
  // The entries become card 2, first mainframe, card 101, second mainframe, which is why the
  // mainframes are found at 1 and 3.
  ASSERT_EQ(Manager().Connect(Slots({first.get(), second.get()}, "2,101=x"), 1, 1), kSuccess);
  ASSERT_EQ(Manager().GetEntryCount(), 4);
  EXPECT_EQ(Manager().GetEntry(2).slot, 101);
  EXPECT_EQ(Manager().GetEntry(2).ipAddr, second->Address());
  EXPECT_EQ(Manager().FindSlotsOfType(ModuleTypeMainframe), (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(Manager().FindChassisIndex(2), 3);

  // The first mainframe never answers: its reply is awaited first, so the
  // second mainframe sees its request only if everything was sent up front.
  emu::FaultRule silent;
  silent.fault = emu::Fault::kNeverAnswer;
  silent.opcode = kOpen;
  first->AddFault(silent);
  // OpenSlots blocks on the silent mainframe, so it runs on another thread while this one watches
  // what arrives.
  auto open = std::async(std::launch::async, [&] { return Manager().OpenSlots({0, 2}); });
  const bool sentUpFront = second->WaitForRequests(1, kDeadline) && first->WaitForRequests(1, kDeadline);
  // Dropping the connection ends the wait inside OpenSlots. It has to happen before open.get(),
  // which would otherwise block until the time-out, and it is why the call reports a lost
  // connection.
  first->DropConnections();
  EXPECT_TRUE(sentUpFront);
  EXPECT_EQ(open.get(), StackErrConnectionLost);

  EXPECT_EQ(Manager().Disconnect(), kSuccess);
  // The close for slot 2 is missing here because the connection was already gone when Disconnect
  // ran.
  EXPECT_EQ(WireOf(*first), (std::vector<Wire>{{2, kOpen}}));
  // Whether the closes reach the second mainframe after the first dropped
  // its connection is the transport's business; the open came first.
  const std::vector<Wire> secondWire = WireOf(*second);
  // Asserted because front() on an empty vector is undefined.
  ASSERT_FALSE(secondWire.empty());
  // The entry holds card number 101, but the request carries the slot within its own mainframe, 1.
  EXPECT_EQ(secondWire.front(), (Wire{1, kOpen}));
}

TEST_F(SlotConnectionTest, CloseRequestsGoOutBeforeAnyReply) {
  auto mainframe = emu::CardEmulator::OnRandomLoopback();
  mainframe->Insert(1, Card());
  mainframe->Insert(2, Card());
  ASSERT_EQ(Manager().Connect(Slots({mainframe.get()}, "1,2"), 1, 1), kSuccess);
  emu::FaultRule silent;
  silent.fault = emu::Fault::kNeverAnswer;
  silent.opcode = kClose;
  mainframe->AddFault(silent);
  auto close = std::async(std::launch::async, [&] { return Manager().Disconnect(); });
  // Three requests are two cards plus the mainframe. With every close unanswered, a Disconnect
  // that waited after each request would get no further than the first.
  const bool sentUpFront = mainframe->WaitForRequests(3, kDeadline);
  mainframe->DropConnections();
  EXPECT_TRUE(sentUpFront);
  // Disconnect reports success even though the connection was lost before the closes were
  // answered.
  EXPECT_EQ(close.get(), kSuccess);
  ExpectDisconnected();
  // The mainframe's close sits between the cards, because its entry comes right after the first
  // card. Cards that were never opened are closed too.
  EXPECT_EQ(WireOf(*mainframe), (std::vector<Wire>{{1, kClose}, {0, kClose}, {2, kClose}}));
}

TEST_F(SlotConnectionTest, SilentCardTimesOut) {
  auto mainframe = emu::CardEmulator::OnRandomLoopback();
  mainframe->Insert(5, Card());
  ASSERT_EQ(Manager().Connect(Slots({mainframe.get()}, "5"), 1, 1), kSuccess);
  emu::FaultRule silent;
  silent.fault = emu::Fault::kNeverAnswer;
  silent.opcode = kOpen;
  mainframe->AddFault(silent);
  {
    // The guard's scope covers only the open that gets no answer, so Disconnect runs after it has
    // ended. The fault names the open opcode, so the closes are not affected by it.
    exchange_waits::ShortWait onlyTheSilentOpen(Manager());
    EXPECT_EQ(Manager().OpenSlots({0}), StackErrTimeout);
  }
  EXPECT_EQ(Manager().Disconnect(), kSuccess);
}

// After an exchange that got no reply, close still sends its requests but does not
// wait out a second time-out for their replies.
TEST_F(SlotConnectionTest, CloseAfterAnUnansweredExchangeDoesNotWaitAgain) {
  auto mainframe = emu::CardEmulator::OnRandomLoopback();
  mainframe->Insert(5, Card());
  ASSERT_EQ(Manager().Connect(Slots({mainframe.get()}, "5"), 1, 1), kSuccess);
  emu::FaultRule silent;
  silent.fault = emu::Fault::kNeverAnswer;
  // No opcode is set and the rule does not run out, so the closes stay unanswered as well as the
  // open.
  silent.times = emu::kAlways;
  mainframe->AddFault(silent);
  {
    exchange_waits::ShortWait onlyTheSilentOpen(Manager());
    EXPECT_EQ(Manager().OpenSlots({0}), StackErrTimeout);
  }
  // Far longer than the guard: a wait for a close reply would show.
  EXPECT_EQ(Manager().SetTimeout(600, 0), kSuccess);
  auto close = std::async(std::launch::async, [&] { return Manager().Disconnect(); });
  const bool prompt = close.wait_for(kDeadline) == std::future_status::ready;
  // If Disconnect is still waiting, dropping the connections releases it. Otherwise close.get()
  // would hold the test for the 600 seconds set above.
  if (!prompt) mainframe->DropConnections();
  EXPECT_TRUE(prompt) << "close waited for the replies of a silent card";
  EXPECT_EQ(close.get(), kSuccess);
  ExpectDisconnected();
  // Disconnect returned without waiting for replies, so its requests may still be on their way.
  // The record is compared only after all three have arrived.
  EXPECT_TRUE(mainframe->WaitForRequests(3, kDeadline));
  EXPECT_EQ(WireOf(*mainframe), (std::vector<Wire>{{5, kOpen}, {5, kClose}, {0, kClose}}));
}

TEST_F(SlotConnectionTest, UnreachableMainframesAreRecordedPerSlot) {
  std::string refusing;
  {
    // The emulator lives only for this block. Once it is destroyed, nothing listens on its address
    // and a connection there is refused.
    auto gone = emu::CardEmulator::OnRandomLoopback();
    refusing = gone->Address();
  }
  const struct {
    std::string host;
    const char* text;
  } cases[] = {
      {refusing, "Remote connection was refused."},
      {"nohost.invalid", "Address is invalid."},
  };
  // The other host ends in .invalid, a top-level domain reserved so that it does not resolve,
  // which makes the lookup fail on any network.
  for (const auto& c : cases) {
    session.errorQueue->Clear();
    EXPECT_EQ(Manager().Connect({SlotEntry(c.host, kRtd, 3, "rtd")}, 1, 1), kLibCannotConnect) << c.host;
    ExpectDisconnected();
    const auto& records = session.errorQueue->Records();
    // One configured card leaves two records, one for its own entry and one for the mainframe's.
    // The second argument of each is the entry index, here 0 and 1.
    ASSERT_EQ(records.size(), 2u) << c.host;
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].code, kLibCannotConnect);
      EXPECT_EQ(records[i].args[0], c.text);
      EXPECT_EQ(records[i].args[1], std::to_string(i));
      EXPECT_NE(records[i].message.find(std::string("Error '") + c.text + "'"), std::string::npos)
          << records[i].message;
    }
  }
}

TEST_F(SlotConnectionTest, FailuresBeforeConnecting) {
  const std::string local = "127.0.0.1";
  const struct {
    const char* label;
    std::vector<SlotEntry> slots;
    // One session is accepted, while 0 and 6 are both refused with the same status.
    std::int32_t sessionCount;
    std::int32_t status;
    const char* recorded;  // argument 1 of the record, nullptr when none
  } cases[] = {
      {"empty list", {}, 1, kLibIoError, "No slots specified"},
      {"slot 0 with a module type", {SlotEntry(local, kRtd, 0)}, 1, kLibSlotZero, nullptr},
      {"resource too long", {SlotEntry(std::string(125, 'h'), kRtd, 1)}, 1, kLibResourceTooLong, nullptr},
      {"no sessions", {SlotEntry(local, kRtd, 1)}, 0, kLibNullPointer, nullptr},
      {"too many sessions", {SlotEntry(local, kRtd, 1)}, 6, kLibNullPointer, nullptr},
  };
  for (const auto& c : cases) {
    session.errorQueue->Clear();
    EXPECT_EQ(Manager().Connect(c.slots, 1, c.sessionCount), c.status) << c.label;
    // Each rejected list must leave the manager as it was, with no entry and no session.
    ExpectDisconnected();
    const auto& records = session.errorQueue->Records();
    if (c.recorded == nullptr) {
      EXPECT_TRUE(records.empty()) << c.label;
    } else {
      ASSERT_EQ(records.size(), 1u) << c.label;
      EXPECT_EQ(records.front().args[0], c.recorded);
    }
  }
}

TEST_F(SlotConnectionTest, SimulatedSessionSendsNothing) {
  std::vector<SlotEntry> slots;
  ASSERT_EQ(session.Initialize(kRtd, "", "Simulate=True, DriverSetup=slots=(1=rtd,2=rtd)", slots, false),
            kSuccess);
  ASSERT_EQ(Manager().Connect(slots, 1, 1), kSuccess);
  // Two cards on one simulated mainframe give three entries, with the mainframe at index 1 after
  // the first card.
  ASSERT_EQ(Manager().GetEntryCount(), 3);
  EXPECT_EQ(Manager().FindSlotsOfType(ModuleTypeMainframe), std::vector<std::int32_t>{1});
  EXPECT_EQ(Manager().GetEntry(1).ipAddr, "");
  StackSession* stack = Manager().GetSession(0);
  ASSERT_NE(stack, nullptr);
  // The comparison is for equality, so a further flag would fail it just as a missing one would.
  EXPECT_EQ(StackGetFlags(stack), StackFlagNoResources | StackFlagSimulate | StackFlagKeepReading);
  EXPECT_EQ(Manager().OpenSlots(Manager().FindSlotsOfType(kRtd)), kSuccess);
  // Connecting again without a Disconnect appends to the entries and
  // replaces the transport session (the sanitizer build sees a leak).
  ASSERT_EQ(Manager().Connect(slots, 1, 1), kSuccess);
  EXPECT_EQ(Manager().GetEntryCount(), 6);
  EXPECT_NE(Manager().GetSession(0), nullptr);
  EXPECT_EQ(Manager().Disconnect(), kSuccess);
  ExpectDisconnected();
}

TEST_F(SlotConnectionTest, EntryLookups) {
  std::vector<SlotEntry> slots;
  // The range 1-2 expands to cards 1 and 2, both with the id rtd.
  ASSERT_EQ(session.Initialize(kRtd, "", "Simulate=True, DriverSetup=slots=(1-2=rtd)", slots, false), kSuccess);
  ASSERT_EQ(Manager().Connect(slots, 1, 1), kSuccess);
  // entries: card 1, the mainframe, card 2
  EXPECT_EQ(Manager().FindEntryBySlot(2), 2);
  EXPECT_EQ(Manager().FindEntryBySlot(9), -1);
  // An unknown slot yields a placeholder entry with type and slot -1, whereas GetEntry throws for
  // an index out of range. Callers of GetEntryBySlot have to check the result.
  EXPECT_EQ(Manager().GetEntryBySlot(9).type, -1);
  EXPECT_EQ(Manager().GetEntryBySlot(9).slot, -1);
  EXPECT_EQ(Manager().GetEntryId(0), "rtd");
  EXPECT_EQ(Manager().GetEntryId(7), "");
  EXPECT_THROW(Manager().GetEntry(3), std::out_of_range);
  // The mainframe at index 1 is skipped, so the left neighbour of card 2 is card 1 at index 0.
  // Card 1 has none and gives -1.
  EXPECT_EQ(Manager().FindLeftNeighbour(2), 0);
  EXPECT_EQ(Manager().FindLeftNeighbour(0), -1);
  EXPECT_EQ(Manager().FindChassisIndex(2), 1);
  EXPECT_EQ(Manager().GetSlotPrefix(2, false), "2!");  // two slots: always prefixed
  EXPECT_EQ(Manager().Disconnect(), kSuccess);
}

}  // namespace
