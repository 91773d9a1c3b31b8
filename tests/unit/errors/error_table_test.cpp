/*
 * Checks the two message tables for shape, then the lookups on top of them, then the finished text
 * that ErrorQueue builds from a code and its arguments. Both tables end in a sentinel row whose
 * text is also the answer for unknown codes. The tables must not share a code, because a code's
 * table decides whether its message stands alone or is wrapped with the code in front.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "access/error_queue.h"
#include "access/error_table.h"
#include "access/status_codes.h"

namespace {

// The array is taken by reference so that N is its real length, which must be the row count plus
// one for the sentinel. The fatal assertion on N comes first because the sentinel is then read at
// index rows.
template <std::size_t N>
void ExpectWellFormed(const ErrorTableRow (&table)[N], std::size_t rows) {
  ASSERT_EQ(N, rows + 1);
  EXPECT_EQ(table[rows].code, StatusCode(0xFFFFFFFF));
  EXPECT_STREQ(table[rows].text, "(undefined error)");
  std::set<std::int32_t> seen;
  for (std::size_t i = 0; i < rows; ++i) {
    ASSERT_NE(table[i].text, nullptr) << i;
    // The insert reports false for a code already in the set, which marks a duplicate row.
    EXPECT_TRUE(seen.insert(table[i].code).second) << std::hex << table[i].code;
    // Only "%s" placeholders, at most three of them.
    int placeholders = 0;
    for (const char* p = std::strchr(table[i].text, '%'); p; p = std::strchr(p + 2, '%')) {
      EXPECT_EQ(p[1], 's') << table[i].text;
      ++placeholders;
    }
    EXPECT_LE(placeholders, 3) << table[i].text;
  }
}

}  // namespace

TEST(ErrorTables, RowCountsSentinelsAndNoCodeTwice) {
  ExpectWellFormed(FamilyErrorTable, kFamilyErrorRowCount);
  ExpectWellFormed(ClassErrorTable, kClassErrorRowCount);
  // The loops stop before the sentinel rows, which hold the same code in both tables and would
  // otherwise count as a clash.
  for (std::size_t i = 0; i < kClassErrorRowCount; ++i) {
    for (std::size_t j = 0; j < kFamilyErrorRowCount; ++j) {
      EXPECT_NE(ClassErrorTable[i].code, FamilyErrorTable[j].code) << std::hex << ClassErrorTable[i].code;
    }
  }
}

TEST(ErrorTables, LookupsAndClassMembership) {
  EXPECT_STREQ(LookupErrorMessage(0), "Success.");
  EXPECT_STREQ(LookupErrorMessage(StatusCode(0x800B8005)), "None of the channels are enabled");
  EXPECT_STREQ(LookupErrorMessage(kIviNullPointer), "Null pointer passed for method %s, parameter %s.");
  EXPECT_STREQ(LookupErrorMessage(StatusCode(0xFFFFFFFF)), "(undefined error)");
  // A defined status code without a row of its own gets the sentinel text, just as an unknown one
  // does.
  EXPECT_STREQ(LookupErrorMessage(kLibResourceTooLong), "(undefined error)");
  // The class lookup searches only its own table, so a family code is undefined here although it
  // has a text elsewhere.
  EXPECT_STREQ(LookupClassErrorMessage(StatusCode(0xBAAD001A)), "(undefined error)");
  EXPECT_TRUE(IsClassErrorCode(0));
  EXPECT_TRUE(IsClassErrorCode(kIviDriverErrorWrapper));
  EXPECT_TRUE(IsClassErrorCode(StatusCode(0x00020001)));
  // The sentinel's code does not count as a class code, although the class table ends with it.
  EXPECT_FALSE(IsClassErrorCode(StatusCode(0xFFFFFFFF)));
  EXPECT_FALSE(IsClassErrorCode(kLibErrorQueueOverflow));
}

// One row per family: the class rule (text filled in order, no wrapper) and the
// wrapper rule (code in lower-case hexadecimal without leading zeros, inner text filled).
TEST(ErrorTables, FormatMessageOfEveryFamily) {
  struct Case {
    std::uint32_t code;
    ErrorArguments args;
    const char* message;
  };
  // Missing arguments become empty text, which leaves two spaces in "The  value", and surplus ones
  // such as "extra" are ignored. Percent signs inside an argument come out unchanged. Codes are
  // printed without padding, so 0x00014002 reads 0x14002 and 0x00000001 reads 0x1. A code without
  // a row is still wrapped, around the undefined text.
  const Case cases[] = {
      {0x00000000, {}, "Success."},
      {0x80047010, {"x", "Initialize", "optionsString"},
       "Invalid value (x) for method Initialize, parameter optionsString."},
      {0x80047058, {"ImpRTDSimulatorChannel::get_Enabled", "Value", "extra"},
       "Null pointer passed for method ImpRTDSimulatorChannel::get_Enabled, parameter Value."},
      {0x8004704C, {}, "The  value in the option string is unknown."},
      {0x00047066, {}, "Reset is not supported by this instrument."},
      {0x80010008, {}, "No explicit path exists between the channels."},
      {0x00020001, {}, "Warning: Over range."},
      {0x8003000A, {}, "The reserved repeated capability cannot be removed from the collection."},
      {0x80044002, {"a", "b"}, "Driver error code a : b"},
      {0xBAAD001A, {}, "Driver error code 0xbaad001a : Network timeout."},
      {0xBAADF00D, {}, "Driver error code 0xbaadf00d : Operation is not supported on this resource."},
      {0xFFFF400B, {"No slots to connect to"},
       "Driver error code 0xffff400b : Unable to connect to the specified instrument.  Error 'No slots to connect to'"},
      {0xFFFF401E, {"%s %n %x"}, "Driver error code 0xffff401e : IO error: %s %n %x."},
      {0x7FFF4001, {}, "Driver error code 0x7fff4001 : IO layer error on close."},
      {0x80008004, {}, "Driver error code 0x80008004 : Timeout."},
      {0x800B4002, {}, "Driver error code 0x800b4002 : The length of data received is Not in the valid Range."},
      {0x800B8012, {},
       "Driver error code 0x800b8012 : The channel cannot be enabled when there is a BackplaneFail safe or Overcurrent status"},
      {0x00014002, {}, "Driver error code 0x14002 : Warning: The path was already disconnected."},
      {0x80028042, {}, "Driver error code 0x80028042 : Out of range RTD resistance"},
      {0x80074001, {"step 3"},
       "Driver error code 0x80074001 : Operation not allowed in setup phase of a scanlist step: step 3."},
      {0x80100001, {}, "Driver error code 0x80100001 : Data test failed on the server side."},
      {0xFFFF402A, {}, "Driver error code 0xffff402a : (undefined error)"},
      {0x00000001, {}, "Driver error code 0x1 : (undefined error)"},
  };
  // The codes are held unsigned so that the table can use plain hexadecimal, and StatusCode
  // converts them to the signed type that the queue takes.
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorQueue::FormatStatusMessage(StatusCode(c.code), c.args), c.message) << std::hex << c.code;
  }
}
