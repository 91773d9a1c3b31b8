// The emulator's frame codec against byte layouts written out by hand.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "access/stack_tag_mask.h"
#include "tests/emulator/card_emulator.h"
#include "tests/emulator/emu_frame.h"
#include "tests/emulator/raw_client.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

const std::uint8_t kTagHi = StackTagMask >> 8;
const std::uint8_t kTagLo = StackTagMask & 0xFF;

// Operation 0x000B0109 to slot 3 with two 32-bit values 1 and 2, as the first
// request on a fresh connection, and its status-only reply.
const Bytes kWorkedRequest = {0xB6, 0x03, 0x00, 0x08, kTagHi, kTagLo, 0x00, 0x01, 0x00, 0x0B,
                              0x01, 0x09, 0xB6, 0x03, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01,
                              0x00, 0x00, 0x00, 0x02};
const Bytes kWorkedReply = {0xB6, 0x03, 0x00, 0x08, kTagHi, kTagLo, 0x00, 0x01, 0xFF, 0xF4,
                            0xFE, 0xF6, 0xB6, 0x03, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00};

TEST(FrameCodec, EncodesTheWorkedExample) {
  Bytes out;
  emu::AppendFrame(out, 3, emu::EncodePreamble({emu::TagFor(0), emu::kFlagArguments, ~0x000B0109u}));
  emu::AppendFrame(out, 3, {0, 0, 0, 0});
  EXPECT_EQ(out, kWorkedReply);
}

TEST(FrameCodec, DecodesTheWorkedExample) {
  emu::FrameDecoder d;
  d.Feed(kWorkedRequest.data(), 7);  // a header and a part of a payload
  emu::Frame f;
  EXPECT_EQ(d.Next(f), emu::FrameDecoder::Status::kNeedMore);
  d.Feed(kWorkedRequest.data() + 7, kWorkedRequest.size() - 7);
  ASSERT_EQ(d.Next(f), emu::FrameDecoder::Status::kFrame);
  EXPECT_EQ(f.slot, 3);
  auto p = emu::DecodePreamble(f.payload);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->tag, StackTagMask);
  EXPECT_EQ(p->flags, 1);
  EXPECT_EQ(p->code, 0x000B0109u);
  ASSERT_EQ(d.Next(f), emu::FrameDecoder::Status::kFrame);
  EXPECT_EQ(f.payload, (Bytes{0, 0, 0, 1, 0, 0, 0, 2}));
  EXPECT_EQ(d.Next(f), emu::FrameDecoder::Status::kNeedMore);
  EXPECT_EQ(d.Buffered(), 0u);
}

TEST(FrameCodec, RejectsBrokenHeadersForGood) {
  const Bytes cases[] = {
      {0xB5, 0x01, 0x00, 0x00},        // wrong marker
      {0xB6, 0x01, 0x80, 0x00},        // length bit 15 set
  };
  for (const Bytes& c : cases) {
    emu::FrameDecoder d;
    d.Feed(c.data(), c.size());
    emu::Frame f;
    EXPECT_EQ(d.Next(f), emu::FrameDecoder::Status::kBadHeader);
    const Bytes good = {0xB6, 0x01, 0x00, 0x00};
    d.Feed(good.data(), good.size());
    EXPECT_EQ(d.Next(f), emu::FrameDecoder::Status::kBadHeader);
  }
}

TEST(FrameCodec, TagsAndLimits) {
  EXPECT_EQ(emu::TagFor(0), StackTagMask);
  EXPECT_EQ(emu::TagFor(2), StackTagMask ^ 2);
  EXPECT_EQ(emu::TagFor(0x10001), StackTagMask ^ 1);  // low 16 bits only
  EXPECT_FALSE(emu::DecodePreamble(Bytes(7, 0)));
  Bytes out;
  EXPECT_THROW(emu::AppendFrame(out, 1, Bytes(0x8000, 0)), std::length_error);
  emu::AppendFrame(out, 1, Bytes(0x7FFF, 0));
  EXPECT_EQ(out[2], 0x7F);
  EXPECT_EQ(out[3], 0xFF);
}

// The same bytes through a live emulator: what arrives is recorded, and the
// reply leaves byte for byte as written above.
TEST(FrameCodec, EmulatorAnswersTheWorkedExampleByteForByte) {
  emu::CardEmulator e("127.0.0.1", 0);
  e.Script(0x000B0109, emu::Reply::Status(0));
  emu::RawClient c(e.Address(), e.Port());
  ASSERT_TRUE(c.SendRaw(kWorkedRequest));
  Bytes got;
  auto deadline = std::chrono::steady_clock::now() + 2s;
  while (got.size() < kWorkedReply.size() && std::chrono::steady_clock::now() < deadline) {
    Bytes part = c.ReadSome(kWorkedReply.size() - got.size(), 100ms);
    got.insert(got.end(), part.begin(), part.end());
  }
  EXPECT_EQ(got, kWorkedReply);
  auto requests = e.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].slot, 3);
  EXPECT_EQ(requests[0].opcode, 0x000B0109u);
  EXPECT_TRUE(requests[0].tagValid);
  EXPECT_EQ(requests[0].body, (Bytes{0, 0, 0, 1, 0, 0, 0, 2}));
}

}  // namespace
