// The emulated mainframe seen from a raw client: slots, order, tags,
// recording, scripted replies and several connections.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "access/stack_tag_mask.h"
#include "tests/emulator/card_emulator.h"
#include "tests/emulator/raw_client.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
// Only bounds a failing test.
constexpr auto kPatient = 10s;
// Long enough for a reply that was not withheld to arrive on an idle machine.
constexpr auto kNothingComes = 200ms;

// Reads only the leading i32, so it serves replies that carry further values after the status as
// well as those that do not.
std::int32_t StatusOf(const emu::RawClient::ReceivedReply& r) {
  EXPECT_TRUE(r.arguments);
  emu::BodyReader b(*r.arguments);
  return b.I32();
}

class CardEmulatorTest : public ::testing::Test {
 protected:
  // Modules in slots 3 and 7 leave gaps below and between them and nothing above, which gives the
  // scan test both kinds of vacant slot.
  void SetUp() override {
    emulator.Insert(3, std::make_shared<emu::GenericModule>(emu::kRtdModuleType));
    emulator.Insert(7, std::make_shared<emu::GenericModule>(5));
  }
  emu::CardEmulator emulator{"127.0.0.1", 0};
};

TEST_F(CardEmulatorTest, ModuleTypePerSlotEndsTheScanAboveTheLastModule) {
  emu::RawClient c(emulator.Address(), emulator.Port());
  // A vacant slot answers according to the highest module: 1 and 6 lie below slot 7 and report an
  // empty slot, while 8 and 254 lie above it and report the end of the scan. Slot 0 answers type 0
  // although nothing was inserted there.
  struct Case {
    std::uint8_t slot;
    std::int32_t type;
  } cases[] = {{0, 0}, {1, emu::kEmptySlotType}, {3, 10}, {6, emu::kEmptySlotType},
               {7, 5}, {8, emu::kEndOfScanType}, {254, emu::kEndOfScanType}};
  for (const auto& k : cases) {
    auto r = c.Call(k.slot, emu::kOpModuleType);
    emu::BodyReader b(*r.arguments);
    // The vacant slots also answer with status 0; only the type that follows tells them apart.
    EXPECT_EQ(b.I32(), 0) << int(k.slot);
    EXPECT_EQ(b.I32(), k.type) << int(k.slot);
  }
  // Asking an empty slot for its type succeeds, but opening it is refused by status, and the
  // connection still delivers a normal reply.
  EXPECT_EQ(StatusOf(c.Call(1, emu::kOpModuleOpen)), emu::kStatusUnsupported);
}

TEST_F(CardEmulatorTest, PipelinedRequestsAreAnsweredInOrderWithCountedTags) {
  emu::RawClient c(emulator.Address(), emulator.Port());
  const std::uint32_t ops[] = {emu::kOpModuleOpen, emu::kOpModuleType, emu::kOpErrorCount,
                               emu::kOpModuleClose};
  const std::uint8_t slots[] = {3, 0, 3, 7};
  // All four requests go out before the first reply is read, so the loop below checks that replies
  // keep the order of the requests even across different slots.
  for (int i = 0; i < 4; ++i) c.SendRequest(slots[i], ops[i]);
  for (int i = 0; i < 4; ++i) {
    auto r = c.ReadReply(2s);
    ASSERT_TRUE(r) << i;
    EXPECT_EQ(r->slot, slots[i]);
    EXPECT_EQ(r->preamble.code, ~ops[i]);
    // The tag is the mask combined by XOR with the number of frames already sent on this
    // connection. For the third reply, i = 2, four frames went before it, so the tag is
    // StackTagMask ^ 4.
    EXPECT_EQ(r->preamble.tag, StackTagMask ^ (2 * i));  // preamble + argument frame each
    EXPECT_TRUE(r->tagValid);
  }
  auto recorded = emulator.Requests();
  ASSERT_EQ(recorded.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(recorded[i].opcode, ops[i]);
    EXPECT_EQ(recorded[i].slot, slots[i]);
    EXPECT_EQ(recorded[i].connection, 0);
    EXPECT_TRUE(recorded[i].tagValid);
    EXPECT_EQ(recorded[i].flags, 1);
  }
  EXPECT_TRUE(emulator.Module(3)->Errors().empty());
  EXPECT_EQ(emulator.Module(3)->OpenCount(), 1);
}

TEST_F(CardEmulatorTest, RecordsBodiesAndBadRequestTags) {
  emu::RawClient c(emulator.Address(), emulator.Port());
  // The first frame of a connection has count 0 and should carry StackTagMask ^ 0, so the 9 makes
  // this tag wrong. Preamble and body are sent as separate frames by hand because the normal call
  // would fill in the right tag.
  c.SendFrame(3, emu::EncodePreamble({static_cast<std::uint16_t>(StackTagMask ^ 9), 1, emu::kOpErrorQuery}));
  c.SendFrame(3, {0xFF});
  // A wrong tag is recorded but does not stop the request from being answered.
  ASSERT_TRUE(c.ReadReply(2s));
  c.Call(3, emu::kOpModuleFlag);
  auto recorded = emulator.Requests();
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_FALSE(recorded[0].tagValid);
  EXPECT_EQ(recorded[0].body, Bytes{0xFF});
  // The bad tag does not upset the counting: the next request on the same connection is valid
  // again.
  EXPECT_TRUE(recorded[1].tagValid);
  emulator.ClearRequests();
  EXPECT_TRUE(emulator.Requests().empty());
  // The wait looks at the cleared list, so the two earlier requests no longer satisfy it and it
  // runs into its timeout.
  EXPECT_FALSE(emulator.WaitForRequests(1, 30ms));
}

TEST_F(CardEmulatorTest, ScriptedRepliesOnceAlwaysAndPerSlot) {
  emu::RawClient c(emulator.Address(), emulator.Port());
  emulator.Script(emu::kOpModuleOpen, emu::Reply::Status(-5));  // once, any slot
  // This script is limited to slot 7 and does not wear out. The same opcode in slot 3 must still
  // reach its module, which is checked further down.
  emulator.Script(emu::kOpModuleType, emu::Reply::WithoutArguments(), emu::kAlways, 7);
  EXPECT_EQ(StatusOf(c.Call(3, emu::kOpModuleOpen)), -5);
  EXPECT_EQ(StatusOf(c.Call(3, emu::kOpModuleOpen)), 0);
  EXPECT_EQ(emulator.Module(3)->OpenCount(), 1);  // the scripted one never reached the card
  for (int i = 0; i < 2; ++i) {
    auto r = c.Call(7, emu::kOpModuleType);
    // A reply without arguments shows it twice: the preamble's flags are 0 and no argument frame
    // is read.
    EXPECT_EQ(r.preamble.flags, 0);
    EXPECT_FALSE(r.arguments);
  }
  EXPECT_TRUE(c.Call(3, emu::kOpModuleType).arguments);
  // A script set with kAlways would never run out by itself, so clearing is what lets slot 7's
  // module answer again.
  emulator.ClearScriptsAndFaults();
  EXPECT_TRUE(c.Call(7, emu::kOpModuleType).arguments);
}

TEST_F(CardEmulatorTest, ConnectionsAreServedAtOnceWithTheirOwnCounters) {
  emu::RawClient a(emulator.Address(), emulator.Port());
  emu::RawClient b(emulator.Address(), emulator.Port());
  // Both connections must have been taken up before the requests start, so that each has its
  // number and its own counter.
  ASSERT_TRUE(emulator.WaitForConnections(2, 2s));
  a.Call(3, emu::kOpModuleOpen);
  a.Call(3, emu::kOpModuleType);
  auto r = b.Call(3, emu::kOpModuleType);  // b's first reply is its frame 0
  EXPECT_EQ(r.preamble.tag, StackTagMask);
  auto recorded = emulator.Requests();
  ASSERT_EQ(recorded.size(), 3u);
  // Which client gets number 0 is left open; the test only requires that b's number is the other
  // one of the pair.
  EXPECT_EQ(recorded[2].connection, recorded[0].connection == 0 ? 1 : 0);
  EXPECT_TRUE(recorded[2].tagValid);
  EXPECT_EQ(emulator.OpenConnections(), 2);
  emulator.DropConnections();
  EXPECT_TRUE(a.WaitClosed(2s));
  EXPECT_TRUE(b.WaitClosed(2s));
}

// A held reply waits for the release, while the module has handled the request by
// the time it is recorded.
TEST_F(CardEmulatorTest, HeldReplyGoesOutAfterTheReleaseOnly) {
  emu::FaultRule hold;
  hold.fault = emu::Fault::kHold;
  // The rule names an opcode but no number of uses, and the last call of the test shows that it
  // then applies once.
  hold.opcode = emu::kOpModuleOpen;
  emulator.AddFault(hold);
  emu::RawClient c(emulator.Address(), emulator.Port());
  c.SendRequest(3, emu::kOpModuleOpen);
  ASSERT_TRUE(emulator.WaitForRequests(1, kPatient));
  EXPECT_TRUE(emulator.Module(3)->IsOpen());
  EXPECT_FALSE(c.ReadReply(kNothingComes)) << "the reply went out before the release";
  // A timeout, as opposed to a closed connection, proves that the reply is being withheld while
  // the connection stays up.
  EXPECT_EQ(c.LastError(), emu::RawClient::ReadError::kTimeout);
  emulator.ReleaseHeld();
  auto r = c.ReadReply(kPatient);
  ASSERT_TRUE(r);
  EXPECT_EQ(StatusOf(*r), 0);
  EXPECT_EQ(StatusOf(c.Call(3, emu::kOpModuleOpen, {}, kPatient)), 0);  // the hold was used up
}

// Whatever a test sees recorded, a drop reaches: each connection is in the list
// that DropConnections walks before it can record a request. The accepting thread
// stops right after it has started the last connection's thread until the drop, so
// that a connection listed only after its start is missed every time.
TEST_F(CardEmulatorTest, DropEndsEveryConnectionWhoseRequestWasRecorded) {
  constexpr int kClients = 8;
  // Connections are numbered from 0, so kClients - 1 = 7 is the eighth and last one.
  emulator.PauseAcceptingAfterStartOf(kClients - 1, kPatient);
  emu::FaultRule hold;
  hold.fault = emu::Fault::kHold;
  // One rule has to hold the replies of all eight clients; with a single use, only the first would
  // be held.
  hold.times = emu::kAlways;
  emulator.AddFault(hold);
  // The clients are kept until the end of the test so that their connections stay open and only
  // the drop can close them.
  std::vector<std::unique_ptr<emu::RawClient>> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<emu::RawClient>(emulator.Address(), emulator.Port(), kPatient));
    clients.back()->SendRequest(3, emu::kOpModuleType);
  }
  // The drop may come only after all eight requests are recorded, because the promise under test
  // covers recorded requests and nothing earlier.
  ASSERT_TRUE(emulator.WaitForRequests(kClients, kPatient));
  emulator.DropConnections();
  for (int i = 0; i < kClients; ++i) EXPECT_TRUE(clients[i]->WaitClosed(kPatient)) << "client " << i;
}

TEST_F(CardEmulatorTest, BytesThatAreNoFrameCloseTheConnection) {
  emu::RawClient c(emulator.Address(), emulator.Port());
  // Four bytes are enough: the emulator closes the connection without waiting for more to arrive.
  ASSERT_TRUE(c.SendRaw({0x47, 0x45, 0x54, 0x20}));
  EXPECT_TRUE(c.WaitClosed(2s));
  EXPECT_EQ(emulator.ProtocolErrors(), 1);
  emu::RawClient again(emulator.Address(), emulator.Port());  // the mainframe still serves
  EXPECT_EQ(StatusOf(again.Call(0, emu::kOpModuleOpen)), 0);
}

TEST(CardEmulatorListen, RandomLoopbackMainframesShareTheFixedPort) {
  auto first = emu::CardEmulator::OnRandomLoopback();
  auto second = emu::CardEmulator::OnRandomLoopback();
  EXPECT_EQ(first->Port(), emu::kMainframePort);
  EXPECT_EQ(second->Port(), emu::kMainframePort);
  EXPECT_NE(first->Address(), second->Address());
  // With start position 0, rfind can match only at the beginning, so this tests for the prefix
  // "127.".
  EXPECT_EQ(first->Address().rfind("127.", 0), 0u);
  // Each mainframe is contacted on its own address, which shows that both serve at the same time
  // although the port is the same.
  for (auto* e : {first.get(), second.get()}) {
    emu::RawClient c(e->Address(), e->Port());
    EXPECT_EQ(StatusOf(c.Call(0, emu::kOpModuleOpen)), 0);
  }
  // The exception is caught by hand because its AddressInUse() must be checked as well as its
  // type. ADD_FAILURE covers the case where the constructor does not throw.
  try {
    emu::CardEmulator clash(first->Address(), first->Port());
    ADD_FAILURE() << "a second mainframe took a taken address";
  } catch (const emu::ListenError& e) {
    EXPECT_TRUE(e.AddressInUse());
  }
  // An address that cannot be parsed fails with the same exception type as one that is taken.
  EXPECT_THROW(emu::CardEmulator("not-an-address", 0), emu::ListenError);
}

}  // namespace
