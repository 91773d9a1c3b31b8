// Text conversions at the COM boundary with a named code page.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <string>

#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_strings.h"

namespace {

// One row holds the same text in both forms, `narrow` as bytes of `codePage`, so a single table
// can drive conversion in either direction.
struct Conversion {
  UINT codePage;
  const char* narrow;
  const wchar_t* wide;
};

TEST(ComStrings, ConvertBothWaysInTheNamedCodePage) {
  // The bytes 0xE9 and 0x80 stand for é and € only under code page 1252, so with another ANSI code
  // page the CP_ACP rows would fail for no fault of the conversions.
  ASSERT_EQ(1252u, GetACP()) << "the tests expect the Western ANSI code page";
  const Conversion cases[] = {
      {CP_ACP, "caf\xE9", L"caf\u00e9"},
      {CP_THREAD_ACP, "caf\xE9", L"caf\u00e9"},
      {CP_UTF8, "caf\xC3\xA9 \xE2\x82\xAC", L"caf\u00e9 \u20ac"},
      {CP_ACP, "\x80", L"\u20ac"},
      {CP_ACP, "", L""},
  };
  for (const Conversion& c : cases) {
    EXPECT_EQ(std::wstring(c.wide), NarrowToWide(std::string(c.narrow), c.codePage)) << c.narrow;
    EXPECT_EQ(std::wstring(c.wide), NarrowToWide(c.narrow, c.codePage)) << c.narrow;
    const std::wstring wide(c.wide);
    EXPECT_EQ(c.narrow, WideToNarrow(wide.data(), wide.size(), c.codePage)) << c.narrow;
    ComBstr bstr = ComBstr::Adopt(NarrowToBstr(c.narrow, c.codePage));
    // The empty row must also give a BSTR that is not null.
    ASSERT_NE(nullptr, bstr.Get());
    // Length counts wide characters, not narrow bytes: the UTF-8 row has 9 bytes but 6 characters.
    EXPECT_EQ(wide.size(), bstr.Length());
    EXPECT_EQ(c.narrow, BstrToNarrow(bstr.Get(), c.codePage));
  }
}

TEST(ComStrings, NullsAreEmptyAndInnerZerosAreKept) {
  EXPECT_EQ("", BstrToNarrow(nullptr, CP_ACP));
  EXPECT_EQ(L"", NarrowToWide(static_cast<const char*>(nullptr), CP_ACP));
  // The length of 4 must not lead to a read through the null pointer.
  EXPECT_EQ("", WideToNarrow(nullptr, 4, CP_ACP));
  const wchar_t withZero[] = {L'a', L'\0', L'b'};
  EXPECT_EQ(std::string("a\0b", 3), WideToNarrow(withZero, 3, CP_ACP));
  EXPECT_EQ(std::wstring(withZero, 3), NarrowToWide(std::string("a\0b", 3), CP_ACP));
}

TEST(ComStrings, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  EXPECT_EQ("a?b", WideToNarrow(L"a\u4e2db", 3, CP_ACP));
}

}  // namespace
