// The library's text helpers, and card numbers at the edge of the 32-bit range.

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "access/library_session.h"
#include "access/parse_strings.h"
#include "access/status_codes.h"

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// An optional sign and the digits after it are read up to the first other character. Text without
// leading digits gives 0, and a value out of range becomes the nearest limit.
TEST(TextHelpers, LeadingIntegerIsClamped) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"12x", 12}, {"-5", -5}, {"+7", 7}, {"x1", 0}, {"", 0}, {"-", 0},
      {"2147483647", kMax}, {"99999999999999999999", kMax}, {"-99999999999999999999", kMin},
  };
  for (const auto& c : cases) EXPECT_EQ(LeadingInt(c.text), c.value) << c.text;
}

TEST(TextHelpers, CompareAndEdit) {
  EXPECT_EQ(CompareNoCase("abc", "ABC"), 0);
  // The result is exactly -1, 0 or 1, and a longer text sorts after its own prefix.
  EXPECT_EQ(CompareNoCase("abc", "abd"), -1);
  EXPECT_EQ(CompareNoCase("abcd", "ABC"), 1);
  EXPECT_EQ(CompareNoCase("", "a"), -1);
  std::string text = " A b,C ";
  RemoveBlanks(text);
  ToLower(text);
  EXPECT_EQ(text, "ab,c");
  RemoveChar(text, ',');
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(IntToMarkedString(-3), "-3!");
  std::vector<std::int32_t> values = {3, 9, 1, 9};
  EXPECT_EQ(MaxOf(values), 9);
  EXPECT_EQ(MinOf(values), 1);
  RemoveAt(values, 1);
  // Index 10 is past the end and changes nothing. Only the first 9 was removed, by position.
  RemoveAt(values, 10);
  EXPECT_EQ(values, (std::vector<std::int32_t>{3, 1, 9}));
}

TEST(TextHelpers, LibraryPathFromEnvironment) {
#ifdef _WIN32
  const auto set = [](const char* value) { _putenv_s("QORBLibs", value); };
#else
  const auto set = [](const char* value) { setenv("QORBLibs", value, 1); };
#endif
  std::string path;
  set("/opt/qorb");
  EXPECT_EQ(GetLibraryPath("x.dll", path), kSuccess);
  EXPECT_EQ(path, "/opt/qorb/x.dll");
  set("C:\\qorb\\");
  EXPECT_EQ(GetLibraryPath("x.dll", path), kSuccess);
  // A path that already ends in a separator gets no second one.
  EXPECT_EQ(path, "C:\\qorb\\x.dll");
#ifdef _WIN32
  // On Windows, setting an empty value removes the variable.
  _putenv_s("QORBLibs", "");
#else
  unsetenv("QORBLibs");
#endif
  EXPECT_EQ(GetLibraryPath("x.dll", path), kLibNoSimulationVariable);
}

TEST(TextHelpers, CardNumbersAtTheTopOfTheRange) {
  LibrarySession session;
  std::vector<SlotEntry> slots;
  ASSERT_EQ(session.Initialize(10, "", "Simulate=1, DriverSetup=slots=(2147483601-99999999999=rtd)", slots, false),
            kSuccess);
  // The upper bound is clamped to 2147483647, so the range holds 47 cards. Counting must end there
  // without stepping past the largest value.
  ASSERT_EQ(slots.size(), 47u);
  EXPECT_EQ(slots.back().slot, kMax);
}

}  // namespace
