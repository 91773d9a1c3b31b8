/*
 * Checks the text helpers behind node names: trimming, ASCII case rules, and splitting, joining
 * and finding names. These are plain functions on strings with no shared state, so each test
 * stands alone.
 */
#include <gtest/gtest.h>
#include "framework/portable/ascii_text.h"

#include <string>
#include <vector>

#include "framework/portable/node_names.h"

namespace {

TEST(NodeNames, TrimBlanksRemovesSpacesAndTabsAtBothEndsOnly) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"CH3", "CH3"}, {"  CH3 ", "CH3"}, {"\tCH 3\t ", "CH 3"}, {"   ", ""}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(TrimBlanks(c.in), c.out) << c.in;
}

// The bytes C9 and E9 are the two cases of one letter in Latin-1. They lie outside ASCII, so
// lower-casing keeps them and the comparison treats them as different.
TEST(NodeNames, CaseRulesTouchAsciiLettersOnly) {
  EXPECT_EQ(ToLowerAscii("Ch1!!X\xC9"), "ch1!!x\xC9");
  EXPECT_TRUE(EqualsNoCase("ch3", "CH3"));
  EXPECT_FALSE(EqualsNoCase("CH3", "CH30"));
  EXPECT_FALSE(EqualsNoCase("\xE9", "\xC9"));
}

// A name without a double bang is returned whole, and one that ends with it gives an empty name.
TEST(NodeNames, OnlyTheTextAfterTheFirstDoubleBangNamesTheInstance) {
  EXPECT_EQ(node_names::AfterFirstDoubleBang("CH2"), "CH2");
  EXPECT_EQ(node_names::AfterFirstDoubleBang("Slot1!!CH2"), "CH2");
  EXPECT_EQ(node_names::AfterFirstDoubleBang("a!!b!!c"), "b!!c");
  EXPECT_EQ(node_names::AfterFirstDoubleBang("CH2!!"), "");
}

TEST(NodeNames, FullNameJoinsTheParentsPathWithADot) {
  EXPECT_EQ(node_names::FullName("", "QORBRTDSimulatorChannel", "CH1"), "QORBRTDSimulatorChannel[CH1]");
  EXPECT_EQ(node_names::FullName("A[x]", "B", "y"), "A[x].B[y]");
  EXPECT_EQ(node_names::InstanceNameKey("Channel", "CH1"), "Channel!!CH1");
}

TEST(NodeNames, FindIgnoreCaseGivesTheFirstMatch) {
  const std::vector<std::string> names = {"CH1", "CH2", "ch2"};
  // Both "CH2" and "ch2" match here, and the lower index wins.
  EXPECT_EQ(node_names::FindIgnoreCase(names, "Ch2"), 1u);
  EXPECT_EQ(node_names::FindIgnoreCase(names, "CH9"), node_names::kNotFound);
  EXPECT_EQ(node_names::FindIgnoreCase({}, ""), node_names::kNotFound);
}

}  // namespace
