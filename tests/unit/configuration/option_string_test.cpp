/*
 * Checks the steps that turn an option string into settings. SplitOptionString first cuts off the
 * driver setup, SplitOptionPairs breaks a text into name and value pairs, and the word and number
 * readers interpret single values. RewriteNumPhases has to run before the pairs are split, because
 * the splitter knows only "=" as the separator.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "framework/portable/option_string.h"

namespace {

// Puts all pairs into one string, so a single comparison covers names, values, count and order.
std::string Joined(const OptionPairs& pairs) {
  std::string text;
  for (const auto& [name, value] : pairs) text += "[" + name + "|" + value + "]";
  return text;
}

// The part before the keyword keeps its trailing comma and blank. A keyword without "=" counts
// only when nothing but blanks follows it, so "DriverSetup x=1" is not split.
TEST(OptionString, SplitsAtTheDriverSetupKeyword) {
  const struct {
    const char* text;
    bool hasDriverSetup;
    const char* ivi;
    const char* driverSetup;
  } cases[] = {
      {"", false, "", ""},
      {"Simulate=true, RangeCheck=0", false, "Simulate=true, RangeCheck=0", ""},
      {"Simulate=1, DriverSetup=Model=x, Trace=true", true, "Simulate=1, ", "Model=x, Trace=true"},
      {"driversetup=a,b", true, "", "a,b"},
      {"Cache=0, DRIVERSETUP   = Trace = true", true, "Cache=0, ", " Trace = true"},
      {"Cache=0, DriverSetup \t=x", true, "Cache=0, ", "x"},
      {"Cache=0, DriverSetup   ", true, "Cache=0, ", ""},
      {"Cache=0, DriverSetup x=1", false, "Cache=0, DriverSetup x=1", ""},
      {"DriverSetupX=1, Cache=0", false, "DriverSetupX=1, Cache=0", ""},
      // The keyword with "=" is found first, wherever it stands.
      {"DriverSetup =a, DriverSetup=b", true, "DriverSetup =a, ", "b"},
      {"Simulate=1,DriverSetup=Slots=(1=qm3300-4251),Simulate=0", true, "Simulate=1,",
       "Slots=(1=qm3300-4251),Simulate=0"},
  };
  for (const auto& c : cases) {
    const OptionStringParts parts = SplitOptionString(c.text);
    EXPECT_EQ(parts.hasDriverSetup, c.hasDriverSetup) << c.text;
    EXPECT_EQ(parts.iviOptions, c.ivi) << c.text;
    EXPECT_EQ(parts.driverSetup, c.driverSetup) << c.text;
  }
}

// A name and a value each need at least one character other than "=" and a comma, and blanks are
// trimmed only afterwards. So "k=" gives no pair, while "n= " gives n with an empty value. In
// "a=b=c" the value of a ends at the second "=". Repeated names stay as separate pairs, in order.
TEST(OptionString, FindsPairsFromLeftToRight) {
  const struct {
    const char* text;
    const char* pairs;
  } cases[] = {
      {"", ""},
      {"a=b", "[a|b]"},
      {"  Simulate = VI_TRUE ,rangecheck=0", "[Simulate|VI_TRUE][rangecheck|0]"},
      {"a=b=c=d", "[a|b][c|d]"},
      {"a==b, c=d", "[c|d]"},
      {"x, y = z", "[y|z]"},
      {"junk,,=,=v, k=", ""},
      {" =v, n= ", "[|v][n|]"},
      {"Trace=bad, TraceName=t, Trace=true", "[TraceName|t][Trace|true]"},
      {"Cache=1, cache=0", "[Cache|1][cache|0]"},
      {"Slots=(1=qm3300-4251)", "[Slots|(1]"},
      {"path=C:\\a b\\c.log,Model=m", "[path|C:\\a b\\c.log][Model|m]"},
  };
  for (const auto& c : cases) EXPECT_EQ(Joined(SplitOptionPairs(c.text)), c.pairs) << c.text;
}

TEST(OptionString, RewritesNumPhasesInItsExactSpellingOnly) {
  EXPECT_EQ(RewriteNumPhases("NumPhases:3, numphases:2, NumPhases:NumPhases:"),
            "NumPhases=3, numphases:2, NumPhases=NumPhases=");
  // Without the rewrite only Model would be found.
  EXPECT_EQ(Joined(SplitOptionPairs(RewriteNumPhases("Model=m, NumPhases:3"))),
            "[Model|m][NumPhases|3]");
}

TEST(OptionString, ReadsTheSixBooleanWordsInAnyCase) {
  for (const char* word : {"true", "TRUE", "Vi_True", "1"}) {
    EXPECT_EQ(ParseBoolWord(word), BoolWord::kTrue) << word;
  }
  for (const char* word : {"false", "VI_FALSE", "0"}) {
    EXPECT_EQ(ParseBoolWord(word), BoolWord::kFalse) << word;
  }
  // Blanks are not trimmed here: "true " is neither word, so a caller has to trim first.
  for (const char* word : {"", "yes", "on", "01", "true ", "2", "vitrue"}) {
    EXPECT_EQ(ParseBoolWord(word), BoolWord::kNeither) << word;
  }
}

TEST(OptionString, ReadsDecimalIntegersAndClampsThemTo32Bits) {
  // Reading stops at the first character that does not fit, so "12.9" gives 12 and "- 5" gives 0.
  // The smallest value is written as -2147483647 - 1 because 2147483648 does not fit in an int.
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"1000000", 1000000}, {"  -5", -5}, {"+7x", 7}, {"12.9", 12}, {"abc", 0}, {"", 0},
      {"-", 0}, {"2147483647", 2147483647}, {"2147483648", 2147483647},
      {"-2147483648", -2147483647 - 1}, {"-99999999999999999999999", -2147483647 - 1},
      {"99999999999999999999999999", 2147483647}, {"- 5", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDecimalInt32(c.text), c.value) << c.text;
}

TEST(OptionString, TrimsBlanksAndComparesWithoutCase) {
  EXPECT_EQ(TrimBlanks(" \t a b \t"), "a b");
  EXPECT_EQ(TrimBlanks("   "), "");
  EXPECT_EQ(ToLowerAscii("TraceSizeMax"), "tracesizemax");
  EXPECT_TRUE(EqualsNoCase("TraceArray", "tracearray"));
  EXPECT_FALSE(EqualsNoCase("Trace", "TraceArray"));
}

}  // namespace
