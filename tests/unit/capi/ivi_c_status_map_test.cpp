// The C layer's status tables: what maps, what does not, and a text per status.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "capi/portable/ivi_c_status.h"
#include "capi/portable/ivi_c_status_map.h"

namespace {

// Two lookup tables work in sequence: the first turns a driver result code into a C status, the
// second turns that status into its text. The parameterised test follows a code through both, and
// the remaining tests question the text table directly, with unknown codes as well. S keeps the 32
// bits and changes only the type, so codes can be written in their usual hexadecimal form.
std::int32_t S(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }

// Each table is compared with its declared count, so the table and the constant have to change
// together.
TEST(StatusTables, HoldEveryEntryOnce) {
  EXPECT_EQ(CIviCStatusMap::Instance().Size(), CIviCStatusMap::kEntries);
  EXPECT_EQ(CIviCMessageMap::Instance().Size(), CIviCMessageMap::kEntries);
}

// The status and text fields are read only when mapped is true; rows for unmapped codes fill them
// with placeholders.
struct MapCase {
  std::uint32_t hresult;
  bool mapped;
  std::uint32_t status;
  const char* text;
};

class StatusMapping : public ::testing::TestWithParam<MapCase> {};

TEST_P(StatusMapping, MapsAndNamesTheStatus) {
  const MapCase& c = GetParam();
  // A value outside the table, so a lookup that reports success without storing a status would be
  // noticed.
  std::int32_t status = 12345;
  ASSERT_EQ(CIviCStatusMap::Instance().Lookup(S(c.hresult), &status), c.mapped);
  // An unmapped code has no status to compare and a null text, so the row ends here.
  if (!c.mapped) return;
  EXPECT_EQ(status, S(c.status));
  // Looks up the status just obtained and not the expected one, which ties the two tables
  // together. The characters are compared, not the pointers.
  EXPECT_STREQ(GetStatusMessage(status), c.text);
}

// In these rows the upper half tells errors from warnings: 0x80047065 becomes 0xBFFA0065 and
// 0x00047065 becomes 0x3FFA0065. The leading 7 of the lower half is dropped, while the 4 in
// 0x80044001 is kept. The result is looked up and not computed, so 0x80047005 stays unmapped
// although it fits the pattern.
INSTANTIATE_TEST_SUITE_P(
    Rows, StatusMapping,
    ::testing::Values(
        MapCase{0, true, 0, "Success."},
        MapCase{0x80047001, true, 0xBFFA0001,
                "Instrument error detected.  Use ErrorQuery() to determine the error(s)."},
        MapCase{0x80047013, true, 0xBFFA0013,
                "Does not support this class-compliant feature:  (enumeration) value %1 passed as "
                "the value for parameter %2 in method %3."},
        MapCase{0x80047011, true, 0xBFFA0011,
                "Does not support this class-compliant feature: method %1"},
        // An error and a warning with the same low bits are different statuses.
        MapCase{0x80047065, true, 0xBFFA0065, "Unknown name in selector."},
        MapCase{0x00047065, true, 0x3FFA0065, "ID Query is not supported by this instrument."},
        MapCase{0x80044001, true, 0xBFFA4001, "specific driver Exception."},
        MapCase{0x80044218, true, 0xBFFA4218, "query status."},
        // Only listed codes map: neither neighbours nor other success codes.
        MapCase{0x00000001, false, 0, nullptr}, MapCase{0x80020009, false, 0, nullptr},
        MapCase{0x80047005, false, 0, nullptr}, MapCase{0x80044217, false, 0, nullptr},
        MapCase{0x0004706A, false, 0, nullptr}, MapCase{0x80004005, false, 0, nullptr}));

// Placeholders such as %1 come back unfilled; putting in the method and parameter names is left to
// the caller.
TEST(StatusTables, TextOnlyStatusesAndUnknownOnes) {
  EXPECT_STREQ(GetStatusMessage(S(0xBFFA000C)), "Attribute ID not recognized.");
  EXPECT_STREQ(GetStatusMessage(S(0xBFFA0015)), "Wrong attribute accessor invoked for attribute type.");
  EXPECT_STREQ(GetStatusMessage(S(0xBFFA000D)), "Attribute is read-only.");
  EXPECT_STREQ(GetStatusMessage(S(0xBFFA000E)), "Attribute is write-only.");
  EXPECT_STREQ(GetStatusMessage(S(0xBFFA1190)), "Invalid session handle.");
  EXPECT_STREQ(GetStatusMessage(S(0xBFFA0058)), "Null pointer passed for method %1, parameter %2.");
  // An unknown status gives an empty text and not a null pointer, so the result can be used as a C
  // string without a check.
  EXPECT_STREQ(GetStatusMessage(S(0xBFFA9999)), "");
  EXPECT_STREQ(GetStatusMessage(kIviCError), "");
}

TEST(StatusTables, EveryTextFitsAFixedBuffer) {
  // Tries the 65,536 low halves under both the error and the warning base, 131,072 codes in all.
  // The low half never carries into the upper one.
  for (std::uint32_t low = 0; low <= 0xFFFF; ++low) {
    for (std::uint32_t base : {0xBFFA0000u, 0x3FFA0000u}) {
      // Below 256 characters, so the text and its NUL fit into 256 bytes. Building a string from
      // the result also relies on its never being null.
      EXPECT_LT(std::string(GetStatusMessage(S(base + low))).size(), 256u);
    }
  }
}

}  // namespace
