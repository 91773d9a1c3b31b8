// The library-error map as data: how it is searched, and the rows a mapping relies on.
#include "com/portable/library_error_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace {

// The literals are unsigned because a code such as 0x80047010 is above the largest positive 32-bit
// signed value; the cast gives the negative number with the same bits, which is what the rows are
// compared with.
constexpr std::int32_t Code(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }

TEST(LibraryErrorMap, EachCodeHasOneRowAndTheMapEnds) {
  std::set<std::int32_t> codes;
  const LibraryErrorRow* row = LibraryErrorMap;
  // The end marker is the only thing that stops this walk, since the map carries no length.
  for (; row->code != kEndOfMap; ++row) {
    EXPECT_TRUE(codes.insert(row->code).second) << std::hex << row->code;
    EXPECT_GE(row->argumentCount, 0);
    EXPECT_LE(row->argumentCount, 3);
  }
  // A map without rows is just the marker.
  EXPECT_EQ(DriverErrorMap[0].code, kEndOfMap);
}

TEST(FindLibraryErrorRow, FindsClassCodesAndWarningsButNotLibraryTransportOrCardCodes) {
  const LibraryErrorRow* invalidValue = FindLibraryErrorRow(LibraryErrorMap, Code(0x80047010));
  ASSERT_NE(invalidValue, nullptr);
  EXPECT_EQ(invalidValue->messageId, 0x08);
  EXPECT_EQ(invalidValue->argumentCount, 3);
  const LibraryErrorRow* warning = FindLibraryErrorRow(LibraryErrorMap, Code(0x00047067));
  ASSERT_NE(warning, nullptr);
  EXPECT_EQ(warning->messageId, 0x27);
  // Codes from neither map must give null, so a caller can tell "no row" from a row.
  for (std::uint32_t unmapped : {0xFFFF4001u, 0xBAAD002Cu, 0x800B800Au, 0x800B4002u, 0x80044001u}) {
    EXPECT_EQ(FindLibraryErrorRow(LibraryErrorMap, Code(unmapped)), nullptr) << std::hex << unmapped;
    EXPECT_EQ(FindLibraryErrorRow(DriverErrorMap, Code(unmapped)), nullptr) << std::hex << unmapped;
  }
}

}  // namespace
