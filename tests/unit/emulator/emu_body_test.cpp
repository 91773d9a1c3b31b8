/*
 * Checks how message bodies are encoded and decoded, in three steps: exact bytes from the writer,
 * a round trip through the reader, and the reader's behaviour on damaged input. Integers and
 * doubles are big-endian, and texts and arrays start with an i32 count of their elements.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/emulator/emu_body.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(EmuBody, WritesBigEndianItems) {
  struct Case {
    const char* name;
    Bytes got;
    Bytes want;
  } cases[] = {
      {"u8", emu::BodyWriter().U8(0xAB).Take(), {0xAB}},
      {"u16", emu::BodyWriter().U16(0x1234).Take(), {0x12, 0x34}},
      {"i32", emu::BodyWriter().I32(-2).Take(), {0xFF, 0xFF, 0xFF, 0xFE}},
      {"u64", emu::BodyWriter().U64(0x1122334455667788ull).Take(),
       {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
      {"double", emu::BodyWriter().Double(1.0).Take(), {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
      {"flags", emu::BodyWriter().Flag(true).Flag(false).Take(), {0xFF, 0x00}},
      {"text", emu::BodyWriter().Text("ab").Take(), {0, 0, 0, 2, 'a', 'b'}},
      {"empty text", emu::BodyWriter().Text("").Take(), {0, 0, 0, 0}},
      {"i32 array", emu::BodyWriter().I32Array({1, -1}).Take(),
       {0, 0, 0, 2, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"double array", emu::BodyWriter().DoubleArray({2.0}).Take(),
       {0, 0, 0, 1, 0x40, 0, 0, 0, 0, 0, 0, 0}},
  };
  // The row's name is printed on failure, since the byte lists alone would not tell which item
  // went wrong.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(EmuBody, ReadsBackWhatWasWritten) {
  Bytes b = emu::BodyWriter()
                .U8(7).U16(0xBEEF).I32(-5).U64(42).Double(-273.15).Flag(true)
                .Text("CH1").I32Array({3, 4}).DoubleArray({0.5, 100.25})
                .Take();
  // A body holds no type marks, so the reads must follow the order of the writes exactly.
  emu::BodyReader r(b);
  EXPECT_EQ(r.U8(), 7);
  EXPECT_EQ(r.U16(), 0xBEEF);
  EXPECT_EQ(r.I32(), -5);
  EXPECT_EQ(r.U64(), 42u);
  // Exact comparison is right here, because the double's bits are carried over unchanged.
  EXPECT_EQ(r.Double(), -273.15);
  EXPECT_TRUE(r.Flag());
  EXPECT_EQ(r.Text(), "CH1");
  EXPECT_EQ(r.I32Array(), (std::vector<std::int32_t>{3, 4}));
  EXPECT_EQ(r.DoubleArray(), (std::vector<double>{0.5, 100.25}));
  EXPECT_TRUE(r.Ok());
  // Ok() shows that no read ran past the end, AtEnd() that no byte was left over.
  EXPECT_TRUE(r.AtEnd());
}

TEST(EmuBody, ShortOrLyingBodiesReadAsZeroAndNotOk) {
  const Bytes cases[] = {
      {0x00, 0x01},                    // an i32 cut short
      {0x00, 0x00, 0x00, 0x05, 'a'},   // a count beyond the body
      {0xFF, 0xFF, 0xFF, 0xFF},        // a negative count
  };
  for (const Bytes& c : cases) {
    emu::BodyReader r(c);
    // The two-byte body cannot even hold a count, so it is tried as an i32; the others have a
    // complete count and fail inside Text().
    if (c.size() < 4) {
      EXPECT_EQ(r.I32(), 0);
    } else {
      EXPECT_EQ(r.Text(), "");
    }
    EXPECT_FALSE(r.Ok());
    // In the second case an 'a' is still unread, yet the result is 0: a failed read puts the
    // reader at the end, so later reads cannot pick up stray bytes.
    EXPECT_EQ(r.U8(), 0);  // stays at the end
  }
}

}  // namespace
