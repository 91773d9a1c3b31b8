// Replies from a scripted peer: matching by code and index, skipping, tags,
// short and long argument frames, received arrays, and what a failed exchange
// leaves behind.
#include <chrono>
#include <thread>

#include "tests/unit/transport/peer_session.h"

namespace transport_test {
namespace {

constexpr std::int32_t kOp = 0x000B0203;
constexpr std::uint32_t kReply = static_cast<std::uint32_t>(~kOp);

Bytes Words(std::initializer_list<std::int64_t> words) {
  Bytes out;
  for (std::int64_t w : words) PutBE(out, static_cast<std::uint64_t>(w), 4);
  return out;
}

class Replies : public PeerSession {
 protected:
  // Sends kOp with no arguments to an index and lets the peer consume it.
  void Request(std::int32_t index = 0) {
    ASSERT_EQ(StackSendRequest(session_, index, kOp, ""), 0);
    ASSERT_EQ(Sent(16).size(), 16u);
  }
  // Reads "%4 %4" from an index; values preset to -7.
  std::int32_t Receive(std::int32_t index, std::int32_t* a, std::int32_t* b) {
    *a = *b = -7;
    return StackReceiveReply(session_, &index, static_cast<std::int32_t>(kReply), "%4 %4", a, b);
  }
  int received_ = 0;  // frames the peer has sent so far
  Bytes Reply(std::uint8_t slot, std::uint32_t code, const Bytes& arguments) {
    const Bytes out = Join({ReplyPreamble(slot, received_, code), Frame(slot, arguments)});
    received_ += 2;
    return out;
  }
};

TEST_F(Replies, WithoutArgumentFrameOutputsKeepTheirPresetValues) {
  Open({1});
  Request();
  peer_.Write(ReplyPreamble(1, 0, kReply, false));
  std::int32_t a, b;
  EXPECT_EQ(Receive(0, &a, &b), 0);
  EXPECT_EQ(a, -7);
  EXPECT_EQ(b, -7);
}

TEST_F(Replies, OtherCodesAndIndexesAreSkippedUntilTheWantedReply) {
  Open({1, 2});
  Request(1);
  peer_.Write(Join({Reply(2, 0x12345678, Words({5, 5})),  // another code
                    Reply(1, kReply, Words({6, 6})),      // another index
                    Reply(2, kReply, Words({0, 42}))}));
  std::int32_t a, b;
  EXPECT_EQ(Receive(1, &a, &b), 2);
  EXPECT_EQ(b, 42);
  EXPECT_EQ(StackGetFramesReceived(session_, 1), 5);
}

TEST_F(Replies, WithoutKeepReadingAMismatchEndsTheReceive) {
  Open({1}, 0);
  Request();
  peer_.Write(Reply(1, 0x12345678, Words({5, 5})));
  std::int32_t a, b;
  EXPECT_EQ(Receive(0, &a, &b), StackErrResponseMismatch);
}

TEST_F(Replies, WrongTagFailsAndTheNextExchangeStillWorks) {
  Open({1});
  Request();
  received_ = 1;  // tag of frame 1 on the first frame
  peer_.Write(Reply(1, kReply, Words({0, 1})));
  std::int32_t a, b;
  EXPECT_EQ(Receive(0, &a, &b), StackErrBadResponse);
  Request();
  received_ = 2;
  peer_.Write(Reply(1, kReply, Words({0, 2})));
  EXPECT_EQ(Receive(0, &a, &b), 2);
  EXPECT_EQ(b, 2);
}

TEST_F(Replies, ShortFrameLeavesMissingItemsPresetAndLongFrameIsDroppedWhole) {
  Open({1});
  Request();
  Request();
  peer_.Write(Join({Reply(1, kReply, Words({3})), Reply(1, kReply, Join({Words({4, 5}), Bytes(100, 0xEE)}))}));
  std::int32_t a, b;
  EXPECT_EQ(Receive(0, &a, &b), 2);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, -7);
  EXPECT_EQ(Receive(0, &a, &b), 2);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 5);
  Request();
  peer_.Write(Reply(1, kReply, Words({0, 6})));
  EXPECT_EQ(Receive(0, &a, &b), 2);
  EXPECT_EQ(b, 6);
}

// Once an item cannot be filled whole from what is left of the frame, it and
// every later item keep their presets, even a smaller later item the leftover
// bytes could fill; the result still counts every pointer.
struct Presets {
  std::int32_t status = -7;
  std::uint64_t real = 0x5A5A5A5A5A5A5A5Aull;
  std::int32_t count = 0;
  std::uint8_t* elements = nullptr;
  std::uint8_t flag = 0x5A;
};
using ReceiveInto = std::int32_t (*)(StackSession*, Presets&);

std::int32_t StatusFlag(StackSession* s, Presets& p) {
  std::int32_t index = 0;
  return StackReceiveReply(s, &index, static_cast<std::int32_t>(kReply), "%4 %1", &p.status, &p.flag);
}
std::int32_t StatusRealFlag(StackSession* s, Presets& p) {
  std::int32_t index = 0;
  return StackReceiveReply(s, &index, static_cast<std::int32_t>(kReply), "%4 %8 %1", &p.status, &p.real, &p.flag);
}
std::int32_t StatusTextFlag(StackSession* s, Presets& p) {
  std::int32_t index = 0;
  return StackReceiveReply(s, &index, static_cast<std::int32_t>(kReply), "%4 %a1 %1", &p.status, &p.count,
                           &p.elements, &p.flag);
}

TEST_F(Replies, ItemsAfterOneThatDoesNotFitKeepTheirPresets) {
  struct Case {
    const char* name;
    ReceiveInto receive;
    Bytes arguments;  // the whole argument frame
    std::int32_t result;
    std::int32_t status;  // afterwards
    std::uint8_t flag;    // the trailing %1 afterwards
  };
  const Case cases[] = {
      {"status cut, flag would fit", StatusFlag, Bytes{0xAB, 0xCD, 0xEF}, 2, -7, 0x5A},
      {"real cut, flag would fit", StatusRealFlag, Join({Words({1}), Bytes{0xAB, 0xCD, 0xEF}}), 3, 1, 0x5A},
      {"text count cut, flag would fit", StatusTextFlag, Join({Words({2}), Bytes{0x00, 0x01}}), 4, 2, 0x5A},
      {"everything fits", StatusFlag, Join({Words({3}), Bytes{0xAB}}), 2, 3, 0xAB},
  };
  Open({1});
  for (const Case& c : cases) {
    Request();
    peer_.Write(Reply(1, kReply, c.arguments));
    Presets p;
    EXPECT_EQ(c.receive(session_, p), c.result) << c.name;
    EXPECT_EQ(p.status, c.status) << c.name;
    EXPECT_EQ(p.flag, c.flag) << c.name;
    EXPECT_EQ(p.real, Presets().real) << c.name;
    EXPECT_EQ(p.count, 0) << c.name;
    EXPECT_EQ(p.elements, nullptr) << c.name;
  }
}

struct ArrayCase {
  const char* name;
  Bytes arguments;          // after the status
  std::int32_t capacity;    // caller's preset count
  std::int32_t result;
  std::int32_t count;       // count afterwards
};

TEST_F(Replies, ReceivedArrayCountsAreCheckedBeforeAnythingIsAllocated) {
  const ArrayCase cases[] = {
      {"allocated for the caller", Join({Words({10}), Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}}), 0,
       3, 10},
      {"longer than the capacity", Join({Words({10}), Bytes(10, 'x')}), 5, StackErrArrayTooLong, 5},
      {"negative count", Words({-1}), 0, StackErrDecodeFailed, 0},
      {"count beyond the frame", Join({Words({11}), Bytes(10, 'x')}), 0, StackErrDecodeFailed, 0},
      {"count that overflows a size", Words({0x7FFFFFFF}), 0, StackErrDecodeFailed, 0},
      {"count cut off", Bytes{0, 0}, 0, 3, 0},
  };
  Open({1});
  for (const ArrayCase& c : cases) {
    Request();
    peer_.Write(Reply(1, kReply, Join({Words({0}), c.arguments})));
    std::int32_t index = 0, status = -7, count = c.capacity;
    std::uint8_t* elements = nullptr;
    EXPECT_EQ(StackReceiveReply(session_, &index, static_cast<std::int32_t>(kReply), "%4 %a1", &status, &count,
                                &elements),
              c.result)
        << c.name;
    EXPECT_EQ(count, c.count) << c.name;
    if (c.result > 0 && c.count > 0) {
      ASSERT_NE(elements, nullptr) << c.name;
      EXPECT_EQ(std::string(reinterpret_cast<char*>(elements), static_cast<std::size_t>(count)), "0123456789");
    } else {
      EXPECT_EQ(elements, nullptr) << c.name;
    }
    StackFreeArray(elements);
  }
}

TEST_F(Replies, ArrayIntoCallersOwnElementsWithinCapacity) {
  Open({1});
  Request();
  peer_.Write(Reply(1, kReply, Join({Words({0, 2}), Words({0x01020304, -1})})));
  std::int32_t index = 0, status = -7, count = 4;
  std::int32_t own[4] = {};
  std::int32_t* elements = own;
  EXPECT_EQ(StackReceiveReply(session_, &index, static_cast<std::int32_t>(kReply), "%4 %a4", &status, &count,
                              &elements),
            3);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(elements, own);
  EXPECT_EQ(own[0], 0x01020304);
  EXPECT_EQ(own[1], -1);
}

TEST_F(Replies, FrameForAnUnboundSlotIsNeverCreditedToTheWantedIndex) {
  Open({1});
  Request();
  peer_.Write(Join({Reply(9, kReply, Words({0, 99})), Reply(1, kReply, Words({0, 1}))}));
  std::int32_t a, b;
  EXPECT_EQ(Receive(0, &a, &b), 2);
  EXPECT_EQ(b, 1);
}

TEST_F(Replies, LateReplyOfATimedOutExchangeDoesNotAnswerTheNextRequest) {
  Open({1});
  SetTimeoutMs(60);
  Request();
  std::int32_t a, b;
  EXPECT_EQ(Receive(0, &a, &b), StackErrTimeout);
  Request();
  peer_.Write(Join({Reply(1, kReply, Words({0, 111})), Reply(1, kReply, Words({0, 222}))}));
  SetTimeoutMs(1000);
  EXPECT_EQ(Receive(0, &a, &b), 2);
  EXPECT_EQ(b, 222);
}

// Only a reply of the given-up code is taken for the late one: when the card
// lost that reply, the next request of another code still gets its own, and a
// later request of the lost code is answered normally too.
TEST_F(Replies, LostReplyTakesNeitherTheNextReplyOfAnotherCodeNorLaterOnes) {
  constexpr std::int32_t kOther = 0x000B0101;
  constexpr std::uint32_t kOtherReply = static_cast<std::uint32_t>(~kOther);
  Open({1});
  SetTimeoutMs(60);
  Request();
  std::int32_t a, b;
  EXPECT_EQ(Receive(0, &a, &b), StackErrTimeout);

  SetTimeoutMs(1000);
  ASSERT_EQ(StackSendRequest(session_, 0, kOther, ""), 0);
  peer_.Write(Reply(1, kOtherReply, Words({0, 5})));
  std::int32_t index = 0, status = -7, value = -7;
  EXPECT_EQ(StackReceiveReply(session_, &index, static_cast<std::int32_t>(kOtherReply), "%4 %4", &status, &value),
            2);
  EXPECT_EQ(value, 5);

  Request();
  peer_.Write(Reply(1, kReply, Words({0, 6})));
  EXPECT_EQ(Receive(0, &a, &b), 2);
  EXPECT_EQ(b, 6);
}

TEST_F(Replies, PeerThatNeverAnsweredLeavesTheConnectionLostUntilReopened) {
  Open({1});
  SetTimeoutMs(60);
  Request();
  std::int32_t a, b;
  EXPECT_EQ(Receive(0, &a, &b), StackErrTimeout);
  Request();
  peer_.Write(Reply(1, kReply, Words({0, 2})));  // taken for the late answer to the first
  EXPECT_EQ(Receive(0, &a, &b), StackErrTimeout);
  EXPECT_EQ(StackSendRequest(session_, 0, kOp, ""), StackErrConnectionLost);
  EXPECT_EQ(Receive(0, &a, &b), StackErrConnectionLost);

  ASSERT_EQ(StackReconnectIndex(session_, 0), 0);
  peer_.CloseConnection();
  ASSERT_TRUE(peer_.Accept());
  received_ = 0;
  Request();
  peer_.Write(Reply(1, kReply, Words({0, 3})));
  EXPECT_EQ(Receive(0, &a, &b), 2);
  EXPECT_EQ(b, 3);
}

TEST_F(Replies, RestOfAFrameCutByATimeOutIsDroppedByTheNextExchange) {
  Open({1});
  SetTimeoutMs(60);
  Request();
  const Bytes first = Reply(1, kReply, Words({0, 111}));
  peer_.Write(Bytes(first.begin(), first.begin() + 14));  // preamble and half the argument frame
  std::int32_t a, b;
  EXPECT_EQ(Receive(0, &a, &b), StackErrTimeout);
  Request();
  peer_.Write(Join({Bytes(first.begin() + 14, first.end()), Reply(1, kReply, Words({0, 222}))}));
  SetTimeoutMs(1000);
  EXPECT_EQ(Receive(0, &a, &b), 2);
  EXPECT_EQ(b, 222);
}

TEST_F(Replies, PeerThatKeepsSendingOtherRepliesCannotHoldTheCallPastItsTimeOut) {
  Open({1});
  SetTimeoutMs(100);
  Request();
  // Replies for another code every few milliseconds for far longer than the
  // time-out, then the wanted one: a receive that counted only idle waits
  // would end up with it.
  std::thread chatter([this] {
    for (int i = 0; i < 200; ++i) {
      peer_.Write(ReplyPreamble(1, received_++, 0x12345678, false));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    peer_.Write(Reply(1, kReply, Words({0, 1})));
  });
  std::int32_t a, b;
  EXPECT_EQ(Receive(0, &a, &b), StackErrTimeout);
  chatter.join();
}

TEST_F(Replies, OtherRepliesAlreadyBufferedAreNotSearchedPastTheTimeOut) {
  // A peer that sends faster than the driver reads never lets a wait happen,
  // so the time-out must also end the search between buffered replies. Here
  // it is over from the start: the backlog must not be read to its end.
  constexpr int kBacklog = 500;
  Open({1});
  Request();
  Bytes backlog;
  for (int frame = 0; frame < kBacklog; ++frame) {
    const Bytes one = ReplyPreamble(1, frame, 0x12345678, false);
    backlog.insert(backlog.end(), one.begin(), one.end());
  }
  peer_.Write(backlog);
  ASSERT_TRUE(peer_.Silent(50));  // lets the whole backlog reach the driver's socket
  SetTimeoutMs(0);
  std::int32_t a, b;
  EXPECT_EQ(Receive(0, &a, &b), StackErrTimeout);
  EXPECT_LT(StackGetFramesReceived(session_, 0), kBacklog - 1);
}

TEST_F(Replies, UndecodableHeaderBreaksTheConnectionForGood) {
  Open({1});
  Request();
  peer_.Write(Bytes{0x12, 0x34, 0x56, 0x78});
  std::int32_t a, b;
  EXPECT_EQ(Receive(0, &a, &b), StackErrDecodeFailed);
  EXPECT_EQ(StackSendRequest(session_, 0, kOp, ""), StackErrDecodeFailed);
}

TEST_F(Replies, PeerClosingIsALostConnection) {
  Open({1});
  Request();
  peer_.CloseConnection();
  std::int32_t a, b;
  EXPECT_EQ(Receive(0, &a, &b), StackErrConnectionLost);
}

TEST_F(Replies, SimulationSendsAndReadsNothing) {
  Open({1});
  ASSERT_EQ(StackSetFlags(session_, StackFlagSimulate), 0);
  const std::int32_t v = 5;
  EXPECT_EQ(StackSendRequest(session_, 0, kOp, "%4", &v), 0);
  std::int32_t a, b;
  EXPECT_EQ(Receive(0, &a, &b), 0);
  EXPECT_EQ(a, -7);
  EXPECT_EQ(StackGetFramesSent(session_, 0), 0);
  EXPECT_EQ(StackGetFramesReceived(session_, 0), -1);
  EXPECT_TRUE(peer_.Silent(30));
}

TEST_F(Replies, ReceiveFromAnyIndexReportsWhereTheReplyCameFrom) {
  Open({1, 2});
  Request(1);
  peer_.Write(Reply(2, kReply, Words({0, 8})));
  std::int32_t index = -1, a = 0, b = 0;
  EXPECT_EQ(StackReceiveReply(session_, &index, static_cast<std::int32_t>(kReply), "%4 %4", &a, &b), 2);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(b, 8);
}

}  // namespace
}  // namespace transport_test
