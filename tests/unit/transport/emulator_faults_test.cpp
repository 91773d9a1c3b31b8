// The transport against the card emulator on loopback: every fault the
// emulator can inject, what the faulted exchange returns, and what the
// exchanges after it return.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "access/stack_session.h"
#include "tests/emulator/card_emulator.h"
#include "tests/unit/exchange_waits.h"
#include "tests/unit/transport/raw_peer.h"

namespace transport_test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t kSlot = 3;

class EmulatorSession {
 public:
  explicit EmulatorSession(const std::vector<int>& slots) {
    for (int slot : slots) emulator_.Insert(static_cast<std::uint8_t>(slot), std::make_shared<emu::GenericModule>());
    StackResourceList requested, opened, failed;
    for (int slot : slots) {
      const std::string name = "127.0.0.1 " + std::to_string(emulator_.Port()) + " " + std::to_string(slot);
      StackNewResource(&requested, name.c_str());
    }
    status_ = StackOpenSession(&session_, StackFlagKeepReading, &requested, &opened, &failed);
    failedCount_ = StackFreeResourceList(&failed);
    StackFreeResourceList(&opened);
  }
  ~EmulatorSession() { StackFreeSession(session_); }

  void SetTimeout(std::chrono::milliseconds wait) {
    const auto ms = static_cast<std::int32_t>(wait.count());
    const StackTimeout t{ms / 1000, (ms % 1000) * 1000000};
    StackSetTimeout(session_, &t);
  }

  // One module-type exchange; the reply's values land in status_ and type_.
  std::int32_t ModuleType(std::int32_t index = 0) {
    const std::int32_t sent = StackSendRequest(session_, index, OpModuleType, "");
    if (sent != 0) return sent;
    status = -7;
    type = -7;
    return StackReceiveReply(session_, &index, StackReplyCode(OpModuleType), "%4 %4", &status, &type);
  }

  emu::CardEmulator& Emulator() { return emulator_; }
  StackSession* Session() { return session_; }
  bool Opened() const { return status_ == 0 && failedCount_ == 0; }

  std::int32_t status = 0;
  std::int32_t type = 0;

 private:
  SocketLibrary library_;
  emu::CardEmulator emulator_{"127.0.0.1", 0};
  StackSession* session_ = nullptr;
  std::int32_t status_ = -1;
  std::int32_t failedCount_ = 0;
};

// An exchange whose expected result is StackErrTimeout waits the short time-out, every
// other one as long as a busy machine may take to answer: the expected results alone say
// which waits are short.
struct FaultCase {
  const char* name;
  emu::Fault fault;
  std::chrono::milliseconds delay;
  std::size_t bytes;
  std::int32_t faulted;              // result of the faulted exchange
  std::vector<std::int32_t> after;   // results of the exchanges that follow
};

constexpr std::chrono::milliseconds kLate = 3 * exchange_waits::kShort;  // well past it

TEST(EmulatorFaults, EachFaultEndsItsExchangeAsExpectedAndLeavesNoStaleReply) {
  const std::int32_t ok = 2;
  const FaultCase cases[] = {
      {"short delay", emu::Fault::kDelay, 30ms, 0, ok, {ok}},
      {"delay past the time-out: late reply dropped", emu::Fault::kDelay, kLate, 0, StackErrTimeout,
       {ok, ok}},
      {"one byte at a time", emu::Fault::kByteAtATime, 2ms, 0, ok, {ok}},
      {"wrong tag", emu::Fault::kWrongTag, 0ms, 0, StackErrBadResponse, {ok}},
      {"wrong reply code: skipped", emu::Fault::kWrongReplyCode, 0ms, 0, StackErrTimeout, {ok}},
      {"foreign slot: never credited", emu::Fault::kForeignSlot, 0ms, 0, StackErrTimeout,
       {StackErrTimeout, StackErrConnectionLost}},
      {"truncated arguments", emu::Fault::kTruncatedArguments, 0ms, 2, ok, {ok}},
      {"oversized arguments", emu::Fault::kOversizedArguments, 0ms, 100, ok, {ok}},
      {"garbage shorter than a header", emu::Fault::kGarbage, 0ms, 2, StackErrTimeout,
       {StackErrDecodeFailed, StackErrDecodeFailed}},
      {"garbage", emu::Fault::kGarbage, 0ms, 6, StackErrDecodeFailed, {StackErrDecodeFailed}},
      {"close mid-frame", emu::Fault::kCloseMidFrame, 0ms, 0, StackErrConnectionLost,
       {StackErrConnectionLost}},
      {"never answer", emu::Fault::kNeverAnswer, 0ms, 0, StackErrTimeout,
       {StackErrTimeout, StackErrConnectionLost}},
      {"stop reading", emu::Fault::kStopReading, 0ms, 0, StackErrTimeout,
       {StackErrTimeout, StackErrConnectionLost}},
  };
  for (const FaultCase& c : cases) {
    EmulatorSession e({kSlot});
    ASSERT_TRUE(e.Opened()) << c.name;
    const auto exchange = [&](std::int32_t expected) {
      e.SetTimeout(expected == StackErrTimeout ? exchange_waits::kShort : exchange_waits::kPatient);
      return e.ModuleType();
    };
    ASSERT_EQ(exchange(2), 2) << c.name;
    emu::FaultRule rule;
    rule.fault = c.fault;
    rule.delay = c.delay;
    rule.bytes = c.bytes;
    e.Emulator().AddFault(rule);
    EXPECT_EQ(exchange(c.faulted), c.faulted) << c.name;
    if (c.fault == emu::Fault::kTruncatedArguments) {
      EXPECT_EQ(e.status, -7) << c.name << ": items the frame could not fill keep their preset";
    }
    for (std::size_t i = 0; i < c.after.size(); ++i) {
      EXPECT_EQ(exchange(c.after[i]), c.after[i]) << c.name << ", exchange " << i + 1 << " after the fault";
      if (c.after[i] == 2) {
        EXPECT_EQ(e.status, 0) << c.name;
        EXPECT_EQ(e.type, emu::kRtdModuleType) << c.name;
      }
    }
  }
}

TEST(EmulatorFaults, PeerThatStopsReadingCannotHoldASendPastItsTimeOut) {
  EmulatorSession e({kSlot});
  ASSERT_TRUE(e.Opened());
  e.SetTimeout(100ms);
  emu::FaultRule rule;
  rule.fault = emu::Fault::kStopReading;
  e.Emulator().AddFault(rule);
  std::vector<std::uint8_t> block(0x7000, 0x55);
  std::int32_t count = static_cast<std::int32_t>(block.size());
  const std::uint8_t* p = block.data();
  std::int32_t result = 0;
  for (int i = 0; i < 400 && result >= 0; ++i) {  // far more than the socket buffers hold
    result = StackSendRequest(e.Session(), 0, OpModuleOpen, "%a1", &count, &p);
    if (result >= 0) result = StackFlush(e.Session());
  }
  EXPECT_EQ(result, StackErrTimeout);
}

// A peer that closes while its reply is awaited ends the wait at once, whether the
// receive waits for one index or for any: the result is the lost connection, where a
// wait that missed the close would end at the patient time-out instead.
TEST(EmulatorFaults, PeerClosingWhileAReplyIsAwaitedEndsTheWait) {
  for (const std::int32_t awaited : {0, -1}) {
    SCOPED_TRACE(awaited == 0 ? "the index's reply" : "any index's reply");
    EmulatorSession e({kSlot});
    ASSERT_TRUE(e.Opened());
    e.SetTimeout(exchange_waits::kPatient);
    emu::FaultRule hold;
    hold.fault = emu::Fault::kHold;
    e.Emulator().AddFault(hold);
    ASSERT_EQ(StackSendRequest(e.Session(), 0, OpModuleType, ""), 0);
    auto received = std::async(std::launch::async, [&] {
      std::int32_t index = awaited;
      std::int32_t status = 0;
      return StackReceiveReply(e.Session(), &index, StackReplyCode(OpModuleType), "%4", &status);
    });
    // The receive sends the request first; once it is recorded the receive waits (or
    // is about to), and the drop reaches its connection.
    ASSERT_TRUE(e.Emulator().WaitForRequests(1, exchange_waits::kPatient));
    e.Emulator().DropConnections();
    EXPECT_EQ(received.get(), StackErrConnectionLost);
  }
}

TEST(EmulatorFaults, SlotsOfOneMainframeShareOneConnection) {
  EmulatorSession e({3, 5});
  ASSERT_TRUE(e.Opened());
  e.SetTimeout(exchange_waits::kPatient);  // every exchange here is to get its answer
  ASSERT_EQ(StackSendRequest(e.Session(), 0, OpModuleOpen, ""), 0);
  ASSERT_EQ(StackSendRequest(e.Session(), 1, OpModuleOpen, ""), 0);
  for (std::int32_t index = 0; index < 2; ++index) {
    std::int32_t from = index, status = -7;
    EXPECT_EQ(StackReceiveReply(e.Session(), &from, StackReplyCode(OpModuleOpen), "%4", &status), 1);
    EXPECT_EQ(status, 0);
  }
  EXPECT_EQ(e.Emulator().AcceptedConnections(), 1);
  EXPECT_TRUE(e.Emulator().Module(3)->IsOpen());
  EXPECT_TRUE(e.Emulator().Module(5)->IsOpen());
  for (const emu::RecordedRequest& r : e.Emulator().Requests()) EXPECT_TRUE(r.tagValid);
}

}  // namespace
}  // namespace transport_test
