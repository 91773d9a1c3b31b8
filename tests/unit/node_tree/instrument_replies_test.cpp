/*
 * Checks the parsers that turn text replies from an instrument into values: the identity reply, a
 * leading integer and an error queue reply. The identity parser accepts short and empty replies
 * and leaves the absent parts empty. The other two report through their return value whether the
 * text could be read and write their results through pointers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "framework/portable/instrument_replies.h"

namespace {

// Only the first three commas separate parts. The fourth part takes the rest of the text, so
// "a,b,c,d,e" ends with firmware "d,e".
TEST(InstrumentReplies, IdentityIsSplitIntoFourTrimmedParts) {
  const struct {
    const char* reply;
    const char* maker;
    const char* model;
    const char* serial;
    const char* firmware;
  } cases[] = {
      {"Acme, M100 ,SN1,1.2", "Acme", "M100", "SN1", "1.2"},
      {"Acme,M100", "Acme", "M100", "", ""},
      {"", "", "", "", ""},
      {"a,b,c,d,e", "a", "b", "c", "d,e"},
  };
  for (const auto& c : cases) {
    const InstrumentIdentity id = SplitIdentityReply(c.reply);
    EXPECT_EQ(id.manufacturer, c.maker) << c.reply;
    EXPECT_EQ(id.model, c.model) << c.reply;
    EXPECT_EQ(id.serialNumber, c.serial) << c.reply;
    EXPECT_EQ(id.firmwareRevision, c.firmware) << c.reply;
  }
}

// Reading stops at the first character that is not a digit, so " -12x" gives -12. A sign without
// digits is refused, while a number too large for 32 bits is still accepted and becomes the
// nearest limit: 99999999999 gives 2147483647.
TEST(InstrumentReplies, LeadingIntegerAllowsBlanksAndASignAndIsClamped) {
  const struct {
    const char* text;
    bool ok;
    std::int32_t value;
  } cases[] = {
      {"0", true, 0},       {" -12x", true, -12},  {"+7", true, 7},  {"", false, 0},
      {"abc", false, 0},    {"-", false, 0},       {"99999999999", true, std::numeric_limits<std::int32_t>::max()},
      {"-2147483648", true, std::numeric_limits<std::int32_t>::min()},
      {"-99999999999", true, std::numeric_limits<std::int32_t>::min()},
  };
  for (const auto& c : cases) {
    std::int32_t value = 0;
    EXPECT_EQ(ParseLeadingInt(c.text, &value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(InstrumentReplies, ErrorQueryReplyGivesCodeAndUnquotedMessage) {
  std::int32_t code = 1;
  std::string message;
  ASSERT_TRUE(ParseErrorQueryReply("-113, \"Undefined header\" ", &code, &message));
  EXPECT_EQ(code, -113);
  EXPECT_EQ(message, "Undefined header");
  ASSERT_TRUE(ParseErrorQueryReply("0,No error", &code, &message));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(message, "No error");
  // The comma is required. "5 no comma" is refused although it starts with a readable number.
  EXPECT_FALSE(ParseErrorQueryReply("garbage", &code, &message));
  EXPECT_FALSE(ParseErrorQueryReply("5 no comma", &code, &message));
}

}  // namespace
