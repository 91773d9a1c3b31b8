// Each fault the emulator injects, as a raw client sees it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "access/stack_tag_mask.h"
#include "tests/emulator/card_emulator.h"
#include "tests/emulator/raw_client.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Client = emu::RawClient;

constexpr std::uint8_t kSlot = 3;
constexpr std::uint32_t kOp = emu::kOpModuleType;
// Status 0 followed by the module type, 8 bytes in all. The truncated, oversized and
// byte-at-a-time cases depend on this length and content.
const Bytes kTypeReply = emu::Reply::Of(0, emu::BodyWriter().I32(emu::kRtdModuleType)).payload;

struct FaultCase {
  const char* name;
  emu::FaultRule rule;
  // Called when the request has already been sent, so it only has to read what comes back.
  std::function<void(Client&)> observe;
  // True if a further normal exchange must work on the same connection after observe has finished.
  bool connectionSurvives;
};

// The number of uses is left at its default, which lets the main test expect a normal second
// reply. Faults that need no delay or byte count ignore the defaults given here.
emu::FaultRule Rule(emu::Fault f, std::chrono::milliseconds delay = 100ms, std::size_t bytes = 2) {
  emu::FaultRule r;
  r.fault = f;
  r.opcode = kOp;
  r.delay = delay;
  r.bytes = bytes;
  return r;
}

std::vector<FaultCase> Cases() {
  return {
      {"delay", Rule(emu::Fault::kDelay, 300ms),
       [](Client& c) {
         // 30 ms is well inside the 300 ms delay, so the first read must time out. The second read
         // then gets the complete reply, so a timed-out read loses nothing.
         EXPECT_FALSE(c.ReadReply(30ms));
         EXPECT_EQ(c.LastError(), Client::ReadError::kTimeout);
         auto r = c.ReadReply(2s);
         ASSERT_TRUE(r);
         EXPECT_EQ(*r->arguments, kTypeReply);
       },
       true},
      {"byte at a time", Rule(emu::Fault::kByteAtATime, 10ms),
       [](Client& c) {
         Bytes got;
         int reads = 0;
         auto deadline = std::chrono::steady_clock::now() + 2s;
         // A read that returns empty after 100 ms does not end the loop; only all 24 bytes or the
         // 2 s deadline does.
         while (got.size() < 24 && std::chrono::steady_clock::now() < deadline) {
           Bytes part = c.ReadSome(64, 100ms);
           if (!part.empty()) ++reads;
           got.insert(got.end(), part.begin(), part.end());
         }
         EXPECT_EQ(got.size(), 24u);  // 8 + 4 preamble, 4 + 8 arguments
         // Only more than one read is required, not 24, because TCP may join neighbouring bytes
         // before the client sees them.
         EXPECT_GT(reads, 1);
       },
       false},  // the client read raw bytes, its frame count is off
      {"wrong tag", Rule(emu::Fault::kWrongTag),
       [](Client& c) {
         auto r = c.ReadReply(2s);
         ASSERT_TRUE(r);
         EXPECT_FALSE(r->tagValid);
         // This is the first reply frame, whose correct tag is StackTagMask itself. The cast
         // brings the int sum back to the 16 bits of a tag.
         EXPECT_EQ(r->preamble.tag, static_cast<std::uint16_t>(StackTagMask + 1));
       },
       true},
      {"wrong reply code", Rule(emu::Fault::kWrongReplyCode),
       [](Client& c) {
         auto r = c.ReadReply(2s);
         ASSERT_TRUE(r);
         EXPECT_TRUE(r->tagValid);
         // A proper reply carries ~kOp; this fault sends the opcode unchanged while the tag stays
         // valid.
         EXPECT_EQ(r->preamble.code, kOp);
       },
       true},
      {"foreign slot", Rule(emu::Fault::kForeignSlot),
       [](Client& c) {
         auto r = c.ReadReply(2s);
         ASSERT_TRUE(r);
         EXPECT_EQ(r->slot, 0xFE);
         EXPECT_EQ(*r->arguments, kTypeReply);
       },
       true},
      {"truncated arguments", Rule(emu::Fault::kTruncatedArguments, 0ms, 2),
       [](Client& c) {
         auto r = c.ReadReply(2s);
         ASSERT_TRUE(r);
         // The 8-byte reply is cut to its first two bytes, both zero because they belong to status
         // 0. The frame itself stays well formed, so the connection can go on.
         EXPECT_EQ(*r->arguments, (Bytes{0, 0}));
       },
       true},
      {"oversized arguments", Rule(emu::Fault::kOversizedArguments, 0ms, 3),
       [](Client& c) {
         auto r = c.ReadReply(2s);
         ASSERT_TRUE(r);
         Bytes want = kTypeReply;
         want.insert(want.end(), 3, 0);
         EXPECT_EQ(*r->arguments, want);
       },
       true},
      {"garbage", Rule(emu::Fault::kGarbage, 0ms, 6),
       [](Client& c) {
         EXPECT_FALSE(c.ReadFrame(2s));
         EXPECT_EQ(c.LastError(), Client::ReadError::kBadHeader);
       },
       false},
      {"close mid-frame", Rule(emu::Fault::kCloseMidFrame),
       [](Client& c) {
         EXPECT_FALSE(c.ReadReply(2s));
         EXPECT_EQ(c.LastError(), Client::ReadError::kClosed);
       },
       false},
      {"never answer", Rule(emu::Fault::kNeverAnswer),
       [](Client& c) {
         // Silence applies to this one request only; the connection stays open and the next
         // request on it is answered.
         EXPECT_FALSE(c.ReadReply(50ms));
         EXPECT_EQ(c.LastError(), Client::ReadError::kTimeout);
       },
       true},
  };
}

TEST(FaultInjection, EachFaultBendsOneReplyAsDescribed) {
  for (const FaultCase& k : Cases()) {
    SCOPED_TRACE(k.name);
    // Every case gets its own emulator, so no rule, counter or closed connection carries over into
    // the next.
    emu::CardEmulator e("127.0.0.1", 0);
    e.Insert(kSlot, std::make_shared<emu::GenericModule>());
    e.AddFault(k.rule);
    Client c(e.Address(), e.Port());
    c.SendRequest(kSlot, kOp);
    k.observe(c);
    if (k.connectionSurvives) {
      // Used up after one reply: the next exchange is plain again.
      auto r = c.Call(kSlot, kOp);
      EXPECT_EQ(*r.arguments, kTypeReply);
    }
  }
}

TEST(FaultInjection, StopReadingFillsThePeersSendWindow) {
  emu::CardEmulator e("127.0.0.1", 0);
  emu::FaultRule rule;
  rule.fault = emu::Fault::kStopReading;
  e.AddFault(rule);
  Client c(e.Address(), e.Port());
  c.SendRequest(0, emu::kOpModuleOpen);
  ASSERT_TRUE(e.WaitForRequests(1, 2s));
  const Bytes chunk(1 << 20, 0);
  bool blocked = false;
  // Up to 256 chunks of 1 MiB are offered, more than the socket buffers are expected to take. The
  // loop ends at the first send that cannot finish within 200 ms.
  for (int i = 0; i < 256 && !blocked; ++i) blocked = !c.SendRaw(chunk, 200ms);
  EXPECT_TRUE(blocked);
  EXPECT_FALSE(c.ReadReply(10ms));
}

TEST(FaultInjection, RulesMatchTheirConnectionAndSlotAndCountDown) {
  emu::CardEmulator e("127.0.0.1", 0);
  emu::FaultRule rule;
  rule.fault = emu::Fault::kWrongReplyCode;
  rule.connection = 1;
  rule.slot = 0;
  rule.times = 2;
  e.AddFault(rule);
  Client first(e.Address(), e.Port());
  // The first client must be accepted before the second connects; otherwise the number 1 used in
  // the rule might fall to either of them.
  ASSERT_TRUE(e.WaitForConnections(1, 2s));
  Client second(e.Address(), e.Port());
  for (int i = 0; i < 3; ++i) {
    EXPECT_NO_THROW(first.Call(0, emu::kOpModuleType)) << i;
    // These calls must not use up the rule either: if they counted, its two uses would be gone
    // before the second round reached slot 0.
    EXPECT_NO_THROW(second.Call(1, emu::kOpModuleType)) << i;  // another slot
    // Sent and read separately so that the reply with the wrong code can be inspected.
    second.SendRequest(0, emu::kOpModuleType);
    auto r = second.ReadReply(2s);
    ASSERT_TRUE(r);
    // With times = 2, rounds 0 and 1 return the plain opcode and round 2 the proper complement.
    EXPECT_EQ(r->preamble.code == emu::kOpModuleType, i < 2) << i;
  }
}

}  // namespace
