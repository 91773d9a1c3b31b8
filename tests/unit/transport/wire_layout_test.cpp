// Requests as bytes on the wire: frames, preambles, tags and argument packing.
#include <functional>

#include "tests/unit/transport/peer_session.h"

namespace transport_test {
namespace {

using WireLayout = PeerSession;

// The tag a preamble must carry when it is the given frame of its connection, counted from 0: the
// number XORed with the mask, as two bytes with the high one first.
Bytes Tag(int frameNumber) {
  Bytes out;
  PutBE(out, static_cast<std::uint16_t>(frameNumber ^ StackTagMask), 2);
  return out;
}

TEST_F(WireLayout, FirstRequestAndItsReplyMatchTheWorkedExample) {
  Open({3});
  const std::int32_t one = 1, two = 2;
  // The result counts the argument pointers used, here one for each %4.
  EXPECT_EQ(StackSendRequest(session_, 0, 0x000B0109, "%4 %4", &one, &two), 2);
  // Each frame starts with 0xB6, the slot and a two-byte payload length. The preamble's 8 bytes
  // are the tag, two fixed bytes and the four-byte code; the argument frame's 8 are the two
  // integers.
  const Bytes expected = Join({{0xB6, 0x03, 0x00, 0x08},
                               Tag(0),
                               {0x00, 0x01, 0x00, 0x0B, 0x01, 0x09},
                               {0xB6, 0x03, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02}});
  EXPECT_EQ(Sent(expected.size()), expected);
  EXPECT_EQ(StackGetFramesSent(session_, 0), 2);

  // The reply code is the bitwise complement of the request code: 0x000B0109 becomes 0xFFF4FEF6.
  peer_.Write(Join({{0xB6, 0x03, 0x00, 0x08}, Tag(0), {0x00, 0x01, 0xFF, 0xF4, 0xFE, 0xF6},
                    {0xB6, 0x03, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00}}));
  // Starts at 99 so that the 0 checked below must have come from the reply.
  std::int32_t index = 0, status = 99;
  EXPECT_EQ(StackReceiveReply(session_, &index, StackReplyCode(0x000B0109), "%4", &status), 1);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(StackGetFramesReceived(session_, 0), 1);
}

TEST_F(WireLayout, EmptyFormatSendsPreambleAndEmptyArgumentFrameAndTagsCountFrames) {
  Open({1});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(StackSendRequest(session_, 0, OpModuleOpen, ""), 0);
  // A request without arguments takes 16 bytes: a 4-byte header, the 8-byte preamble and another
  // header with length 0.
  const Bytes got = Sent(3 * 16);
  ASSERT_EQ(got.size(), 48u);
  for (int i = 0; i < 3; ++i) {
    const Bytes request(got.begin() + 16 * i, got.begin() + 16 * (i + 1));
    // The empty argument frame uses up a frame number too, so the three preambles are tagged as
    // frames 0, 2 and 4.
    EXPECT_EQ(request, Join({{0xB6, 0x01, 0x00, 0x08}, Tag(2 * i), {0x00, 0x01, 0x7F, 0xFF, 0x00, 0x01},
                             {0xB6, 0x01, 0x00, 0x00}}))
        << "request " << i;
  }
}

// One format with its arguments. The call sits in a function because the number and types of the
// pointers differ from case to case.
struct PackCase {
  const char* name;
  std::function<std::int32_t(StackSession*)> send;
  // Pointers used, not format items: an array item takes two, its count and the address of its
  // element pointer.
  std::int32_t consumed;
  Bytes arguments;  // argument frame payload
};

TEST_F(WireLayout, ArgumentItemsPackBigEndianByTheirFormat) {
  // These are static so that the lambdas below can use them without capturing anything.
  static const std::uint8_t text[] = {'h', 'e', 'l', 'l', 'o'};
  static const std::int32_t words[] = {0x01020304, -1};
  // %84 sends the word at the lower address first, which on a little-endian machine is 0x55667788,
  // then 0x11223344. %8 sends the same value whole, starting with 0x11.
  static const std::uint64_t value = 0x1122334455667788ull;
  const PackCase cases[] = {
      {"%4 %a1 with 5 bytes",
       [](StackSession* s) {
         // An array goes out as a four-byte element count followed by its elements, so these
         // arguments become 4 + 4 + 5 = 13 bytes.
         std::int32_t status = 7, count = 5;
         const std::uint8_t* p = text;
         return StackSendRequest(s, 0, 1, "%4 %a1", &status, &count, &p);
       },
       3, {0, 0, 0, 7, 0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o'}},
      {"%84 as two words, lower address first",
       [](StackSession* s) { return StackSendRequest(s, 0, 1, "%84", &value); }, 1,
       {0x55, 0x66, 0x77, 0x88, 0x11, 0x22, 0x33, 0x44}},
      {"%8 as one value", [](StackSession* s) { return StackSendRequest(s, 0, 1, "%8", &value); }, 1,
       {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
      {"%1 %2 and an ignored second digit",
       [](StackSession* s) {
         const std::uint8_t b = 0xFF;
         const std::uint16_t h = 0xABCD;
         const std::int32_t w = -2;
         // Extra spaces are skipped, and %49 packs like %4: -2 becomes FF FF FF FE, giving 1 + 2 +
         // 4 = 7 bytes.
         return StackSendRequest(s, 0, 1, " %1  %2 %49 ", &b, &h, &w);
       },
       3, {0xFF, 0xAB, 0xCD, 0xFF, 0xFF, 0xFF, 0xFE}},
      {"%a4 with 2 words",
       [](StackSession* s) {
         // The count on the wire is in elements: 2, not the 8 bytes they occupy.
         std::int32_t count = 2;
         const std::int32_t* p = words;
         return StackSendRequest(s, 0, 1, "%a4", &count, &p);
       },
       2, {0, 0, 0, 2, 1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"%a8 with no elements",
       [](StackSession* s) {
         std::int32_t count = 0;
         // A null element pointer is accepted when the count is 0; with a count of 3 it is an
         // error, as the bad-argument cases show.
         const double* p = nullptr;
         return StackSendRequest(s, 0, 1, "%a8", &count, &p);
       },
       2, {0, 0, 0, 0}},
  };
  Open({2});
  for (const PackCase& c : cases) {
    EXPECT_EQ(c.send(session_), c.consumed) << c.name;
    const Bytes got = Sent(12 + 4 + c.arguments.size());
    ASSERT_GE(got.size(), 16u) << c.name;
    // Skips the first 12 bytes, the preamble frame, because its tag changes with each request on
    // this shared session.
    EXPECT_EQ(Bytes(got.begin() + 12, got.end()), Join({Frame(2, c.arguments)})) << c.name;
  }
}

struct FormatErrorCase {
  const char* name;
  std::function<std::int32_t(StackSession*)> send;
  std::int32_t error;
};

TEST_F(WireLayout, BadFormatsAndArgumentsFailAndQueueNothing) {
  const std::int32_t v = 1;
  const FormatErrorCase cases[] = {
      {"size 3", [&](StackSession* s) { return StackSendRequest(s, 0, 1, "%3", &v); }, StackErrSizeUnsupported},
      {"letter after %", [&](StackSession* s) { return StackSendRequest(s, 0, 1, "%x4", &v); }, StackErrBadFormat},
      {"no %", [&](StackSession* s) { return StackSendRequest(s, 0, 1, "4", &v); }, StackErrBadFormat},
      {"digit 0", [&](StackSession* s) { return StackSendRequest(s, 0, 1, "%0", &v); }, StackErrBadFormat},
      {"lone %", [&](StackSession* s) { return StackSendRequest(s, 0, 1, "%4 %", &v); }, StackErrBadFormat},
      {"more items than pointers", [&](StackSession* s) { return StackSendRequest(s, 0, 1, "%4 %4", &v); },
       StackErrInvalidBuffer},
      {"null value pointer", [](StackSession* s) { return StackSendRequest(s, 0, 1, "%4", nullptr); },
       StackErrInvalidBuffer},
      {"array without elements",
       [](StackSession* s) {
         // The count promises elements that the null pointer cannot supply.
         std::int32_t count = 3;
         const std::uint8_t* p = nullptr;
         return StackSendRequest(s, 0, 1, "%a1", &count, &p);
       },
       StackErrInvalidBuffer},
      {"negative array count",
       [](StackSession* s) {
         std::int32_t count = -1;
         // The element pointer is valid here, so the negative count alone must cause the failure.
         const std::uint8_t b = 0;
         const std::uint8_t* p = &b;
         return StackSendRequest(s, 0, 1, "%a1", &count, &p);
       },
       StackErrSizeUnsupported},
      {"payload over 0x7FFF",
       [](StackSession* s) {
         // 0x8000 bytes are already one more than the largest payload, even before the four-byte
         // count is added.
         static std::uint8_t big[0x8000];
         std::int32_t count = sizeof big;
         const std::uint8_t* p = big;
         return StackSendRequest(s, 0, 1, "%a1", &count, &p);
       },
       StackErrSizeUnsupported},
      {"index without a slot", [&](StackSession* s) { return StackSendRequest(s, 5, 1, "%4", &v); },
       StackErrUnknownIndex},
      {"null session", [&](StackSession*) { return StackSendRequest(nullptr, 0, 1, "%4", &v); },
       StackErrInvalidSession},
  };
  Open({1});
  for (const FormatErrorCase& c : cases) EXPECT_EQ(c.send(session_), c.error) << c.name;
  // A failed request leaves no preamble behind that would shift later frames.
  EXPECT_EQ(StackGetFramesSent(session_, 0), 0);
  // Flushing would push out anything a failed request had left queued, so the silence afterwards
  // shows that nothing was.
  EXPECT_EQ(StackFlush(session_), 0);
  EXPECT_TRUE(peer_.Silent(50));
}

TEST_F(WireLayout, LargeByteArraysSpanTheSendBuffer) {
  Open({1});
  std::vector<std::uint8_t> data(10000);
  // The pattern runs through 256 different bytes before it repeats (index 37 gives 259, stored as
  // 3), so a piece lost or sent twice where the buffer is refilled would normally show up.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  std::int32_t count = static_cast<std::int32_t>(data.size());
  const std::uint8_t* p = data.data();
  EXPECT_EQ(StackSendRequest(session_, 0, 1, "%a1", &count, &p), 2);
  // 12 bytes of preamble frame, 4 of argument header and 4 of count come before the data, which
  // therefore starts at offset 20.
  const Bytes got = Sent(12 + 4 + 4 + data.size());
  ASSERT_EQ(got.size(), 12 + 8 + data.size());
  EXPECT_EQ(Bytes(got.begin() + 20, got.end()), data);
}

}  // namespace
}  // namespace transport_test
