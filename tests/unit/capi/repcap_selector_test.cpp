// The selector as C callers write it: lists, ranges, brackets, levels and the ways a
// selector is refused, with the status and the text each refusal records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capi/portable/ivi_c_status.h"
#include "capi/portable/repcap_selector.h"

namespace {

// Parse turns a selector text into a list of paths, each a list of names with one name per level,
// and reports a refusal to a sink. This sink keeps what it is told and gives back a settable
// answer, so a test can see both the recorded refusal and the effect of a recorder that fails
// itself. The table test compares the status, the joined paths and the record for each selector;
// the tests after it cover the limits, a repeated Parse and the failing recorder.
class RecordingSink : public SelectorErrorSink {
 public:
  std::int32_t Record(std::int32_t status, const char* text) override {
    records.push_back({status, text});
    // With 0 the selector's own status stays the result of Parse; any other answer replaces it,
    // which the last test uses.
    return answer;
  }
  struct Rec {
    std::int32_t status;
    std::string text;
  };
  std::vector<Rec> records;
  std::int32_t answer = 0;
};

// Joins the levels of a path with colons, so {"a", "x"} becomes "a:x". A path holding one empty
// name gives one empty text, which stays distinct from having no paths.
std::vector<std::string> Paths(const CIviCRepCapSelector& selector) {
  std::vector<std::string> out;
  for (const auto& entry : selector.Entries()) {
    std::string joined;
    for (std::size_t i = 0; i < entry.size(); ++i) joined += (i ? ":" : "") + entry[i];
    out.push_back(joined);
  }
  return out;
}

constexpr const char* kBadlyFormed = "The repeated capability selector is badly-formed.";
constexpr const char* kLevels =
    "Invalid or inconsistent number of levels specified in repeated capability selector.";
constexpr const char* kRange = "Invalid range specified in repeated capability selector.";

struct Case {
  const char* selector;  // null stands for a null selector
  // Whether a hyphen may form a range. With false, the same "CH1-CH3,CH5" that otherwise expands
  // is refused as badly formed.
  bool ranges;
  std::int32_t status;
  std::vector<std::string> paths;  // on success
  const char* text;                // recorded text on failure; null: nothing recorded
};

std::string LongRange(int last) { return "CH1-CH" + std::to_string(last); }

class SelectorTable : public ::testing::TestWithParam<Case> {};

// There are three outcomes: success with paths and no record, a refusal with exactly one record,
// and a plain error that records nothing, as for a lone colon.
TEST_P(SelectorTable, ParsesOrRefuses) {
  const Case& c = GetParam();
  CIviCRepCapSelector selector(c.selector);
  RecordingSink sink;
  EXPECT_EQ(selector.Parse(sink, c.ranges), c.status);
  if (c.status == kIviCSuccess) {
    EXPECT_EQ(Paths(selector), c.paths);
    EXPECT_TRUE(sink.records.empty());
  } else if (c.text == nullptr) {
    EXPECT_TRUE(sink.records.empty());
  } else {
    // Stops here when the count is wrong, because the next lines read the first record.
    ASSERT_EQ(sink.records.size(), 1u);
    // The sink answers 0 in this test, so the recorded status and the result of Parse must be the
    // same.
    EXPECT_EQ(sink.records[0].status, c.status);
    EXPECT_EQ(sink.records[0].text, c.text);
  }
}

const std::vector<std::string> kCh123 = {"CH1", "CH2", "CH3"};

// Ranges take the prefix of their first name and drop leading zeros: "ch1-c3" gives ch1, ch2, ch3,
// and "CH01-CH02" gives CH1, CH2. Brackets combine, so "[a,b]:[x,y]" gives four paths, with the
// right side varying fastest. Duplicates are refused after expansion, with case counting, so
// "CH1-CH2,CH2" fails and "CH1,ch1" passes. Empty list items and empty levels are skipped, but the
// paths must agree in depth. The name limit applies to the whole selector: 600 + 401 = 1001 is too
// many, and so is 40 x 40 = 1600.
INSTANTIATE_TEST_SUITE_P(
    Selectors, SelectorTable,
    ::testing::Values(
        Case{"", true, 0, {""}, nullptr}, Case{nullptr, true, 0, {""}, nullptr},
        Case{"CH1,CH2", false, 0, {"CH1", "CH2"}, nullptr},
        Case{",,CH1,,,CH2,", false, 0, {"CH1", "CH2"}, nullptr},
        Case{"CH1-CH3,CH5", true, 0, {"CH1", "CH2", "CH3", "CH5"}, nullptr},
        Case{"CH1-CH3,CH5", false, kIviCBadlyFormedSelector, {}, kBadlyFormed},
        Case{"CH3-CH1", true, kIviCInvalidRange, {}, kRange},
        Case{"CH1-CH1", true, 0, {"CH1"}, nullptr},
        Case{"CH1-XH3", true, kIviCInvalidRange, {}, kRange},
        Case{"ch1-CH3", true, 0, {"ch1", "ch2", "ch3"}, nullptr},
        Case{"ch1-c3", true, 0, {"ch1", "ch2", "ch3"}, nullptr},
        Case{"CH01-CH02", true, 0, {"CH1", "CH2"}, nullptr},
        Case{"CH1 \t-\t CH3", true, 0, kCh123, nullptr},
        Case{"CH1,CH1", true, kIviCBadlyFormedSelector, {}, kBadlyFormed},
        Case{"CH1-CH2,CH2", true, kIviCBadlyFormedSelector, {}, kBadlyFormed},
        Case{"CH1,ch1", true, 0, {"CH1", "ch1"}, nullptr},
        Case{" CH1 , \tCH2\t", true, 0, {"CH1", "CH2"}, nullptr},
        Case{"CH 1", true, kIviCBadlyFormedSelector, {}, kBadlyFormed},
        Case{"CH1,\nCH2", true, kIviCBadlyFormedSelector, {}, kBadlyFormed},
        Case{"\r\n CH1 \v\f", true, 0, {"CH1"}, nullptr},
        Case{"[CH1,CH2", true, kIviCBadlyFormedSelector, {}, kBadlyFormed},
        Case{"[CH1,CH2],CH3", true, kIviCBadlyFormedSelector, {}, kBadlyFormed},
        Case{"[", true, kIviCBadlyFormedSelector, {}, kBadlyFormed},
        Case{"]", true, kIviCBadlyFormedSelector, {}, kBadlyFormed},
        Case{"[CH1,CH2]", true, 0, {"CH1", "CH2"}, nullptr},
        Case{"[CH1-CH3]", true, 0, kCh123, nullptr},
        Case{"[a,b]:[x,y]", true, 0, {"a:x", "a:y", "b:x", "b:y"}, nullptr},
        Case{"a:b,c", true, kIviCInvalidLevels, {}, kLevels},
        Case{"a:b,c:d", true, 0, {"a:b", "c:d"}, nullptr},
        Case{"a::b", true, 0, {"a:b"}, nullptr},
        Case{":a:b:", true, 0, {"a:b"}, nullptr},
        Case{"a:b,a:b", true, kIviCBadlyFormedSelector, {}, kBadlyFormed},
        Case{",", true, 0, {}, nullptr}, Case{" ", true, 0, {}, nullptr},
        Case{"[]", true, 0, {}, nullptr}, Case{"[]:x", true, 0, {}, nullptr},
        Case{":", true, kIviCError, {}, nullptr}, Case{"::", true, kIviCError, {}, nullptr},
        Case{"1-3", true, kIviCBadlyFormedSelector, {}, kBadlyFormed},
        Case{"12", true, 0, {"12"}, nullptr}, Case{"a_!9", true, 0, {"a_!9"}, nullptr},
        Case{"CH1;CH2", true, kIviCBadlyFormedSelector, {}, kBadlyFormed},
        Case{"CH1-CH2-CH3", true, kIviCBadlyFormedSelector, {}, kBadlyFormed},
        // Numbers beyond 32 bits, and expansions past the name limit, are refused
        // before anything is allocated for them.
        Case{"CH2147483647-CH2147483647", true, 0, {"CH2147483647"}, nullptr},
        Case{"CH2147483648-CH2147483648", true, kIviCInvalidRange, {}, kRange},
        Case{"CH1-CH99999999999999999999", true, kIviCInvalidRange, {}, kRange},
        Case{"CH0-CH2147483647", true, kIviCInvalidRange, {}, kRange},
        Case{"CH1-CH1001", true, kIviCInvalidRange, {}, kRange},
        Case{"a1-a600,b1-b401", true, kIviCInvalidRange, {}, kRange},
        Case{"[a1-a40]:[b1-b40]", true, kIviCInvalidRange, {}, kRange}));

// The largest expansion accepted; the table refuses CH1-CH1001, one name more. Checking the last
// name shows that the range includes its end.
TEST(Selector, ThousandNamesAreAccepted) {
  std::string text = LongRange(1000);
  CIviCRepCapSelector selector(text.c_str());
  RecordingSink sink;
  ASSERT_EQ(selector.Parse(sink, true), kIviCSuccess);
  ASSERT_EQ(selector.Entries().size(), 1000u);
  EXPECT_EQ(selector.Entries().back()[0], "CH1000");
}

// The limit on names does not restrict depth: one path with 100,000 levels is accepted. The
// trailing colon adds no level, so the count is exact. A parser that called itself once per level
// would need a stack frame for each of them.
TEST(Selector, ManyLevelsInOnePath) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "a:";
  CIviCRepCapSelector selector(text.c_str());
  RecordingSink sink;
  ASSERT_EQ(selector.Parse(sink, true), kIviCSuccess);
  ASSERT_EQ(selector.Entries().size(), 1u);
  EXPECT_EQ(selector.Entries()[0].size(), 100000u);
}

// The first result is kept: the names are neither added again nor taken for duplicates, and the
// list still holds two paths.
TEST(Selector, SecondParseReturnsAtOnce) {
  CIviCRepCapSelector selector("CH1,CH2");
  RecordingSink sink;
  ASSERT_EQ(selector.Parse(sink, true), kIviCSuccess);
  EXPECT_EQ(selector.Parse(sink, false), kIviCSuccess);
  EXPECT_EQ(Paths(selector), (std::vector<std::string>{"CH1", "CH2"}));
}

// The duplicate would normally give the badly formed status, but the sink's own failure takes its
// place. No paths remain, not even the CH1 that came before the duplicate.
TEST(Selector, RecorderFailureIsTheResult) {
  CIviCRepCapSelector selector("CH1,CH1");
  RecordingSink sink;
  sink.answer = static_cast<std::int32_t>(0xBFFA1190u);
  EXPECT_EQ(selector.Parse(sink, true), sink.answer);
  EXPECT_TRUE(selector.Entries().empty());
}

}  // namespace
