// The verdict of a soak run from its samples: each rule on series that keep to it and
// series that break it, the warm-up left out, unmeasured figures and faults.
#include "tests/soak/soak_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/soak/soak_plan.h"

namespace soak {
namespace {

constexpr std::int64_t N = kNotMeasured;

struct Series {
  const char* what;
  Rule rule;
  std::int64_t bound;
  std::vector<std::int64_t> values;  // at cycles 0, 10, 20, ... (warm-up: 20 cycles)
  Verdict verdict;
};

// The warm-up of 20 makes the third value the baseline. The noise peaks at 13 - 10 = 3, just
// within its bound, while the single step to 14 rises 4 and stays a leak although the figure comes
// back.
TEST(SoakRecordTest, JudgesEachFigureByItsRule) {
  const std::vector<Series> table = {
      {"flat", Rule::kFlat, 0, {5, 9, 9, 9, 9, 9}, Verdict::kFlat},
      {"growth inside the warm-up only", Rule::kFlat, 0, {0, 500, 900, 900, 900, 900}, Verdict::kFlat},
      {"noise within the bound", Rule::kFlat, 3, {0, 0, 10, 13, 11, 12}, Verdict::kFlat},
      {"falling", Rule::kFlat, 0, {0, 0, 10, 8, 6, 4}, Verdict::kFlat},
      {"steady growth", Rule::kFlat, 3, {0, 0, 10, 12, 14, 16}, Verdict::kLeak},
      {"one step over the bound, then back", Rule::kFlat, 3, {0, 0, 10, 14, 10, 10}, Verdict::kLeak},
      {"cap kept", Rule::kCap, 0, {0, 0, 0, 0, 0, 0}, Verdict::kFlat},
      {"cap broken inside the warm-up counts too", Rule::kCap, 0, {0, 1, 0, 0, 0, 0}, Verdict::kLeak},
      {"shown only", Rule::kShown, 0, {0, 100, 200, 300, 400, 500}, Verdict::kFlat},
      {"not measured", Rule::kFlat, 0, {N, N, N, N, N, N}, Verdict::kFlat},
      {"capped, not measured", Rule::kCap, 0, {N, N, N, N, N, N}, Verdict::kFlat},
  };
  for (const Series& row : table) {
    SCOPED_TRACE(row.what);
    SoakRecord record({{"figure", "units", row.rule, row.bound}}, 20);
    for (std::size_t i = 0; i < row.values.size(); ++i) record.Add(static_cast<int>(i * 10), {row.values[i]});
    EXPECT_EQ(record.Judge(), row.verdict);
    // Holds because the enumerators of Verdict, 0, 1 and 2, equal the exit codes.
    EXPECT_EQ(record.ExitCode(), static_cast<int>(row.verdict));
  }
}

// With a warm-up of 0 the cycle 0 sample is the baseline. Bytes rise 50 under a bound of 100 and
// handles rise 1 over a bound of 0, so one broken figure is enough for a leak.
TEST(SoakRecordTest, ABrokenFigureOrALeakReportIsALeakAndAFaultOutranksBoth) {
  SoakRecord record({{"bytes", "bytes", Rule::kFlat, 100}, {"handles", "handles", Rule::kFlat, 0}}, 0);
  record.Add(0, {1000, 40});
  record.Add(10, {1050, 41});
  EXPECT_EQ(record.Judge(), Verdict::kLeak);
  ASSERT_EQ(record.Findings().size(), 2u);
  EXPECT_FALSE(record.Findings()[0].broken);
  EXPECT_TRUE(record.Findings()[1].broken);
  EXPECT_EQ(record.Findings()[1].worst, 1);

  // The figure stays level here, so the verdict can come only from the report.
  SoakRecord reported({{"bytes", "bytes", Rule::kFlat, 100}}, 0);
  reported.Add(0, {1000});
  reported.Add(10, {1000});
  reported.AddLeak("a leak checker's report");
  EXPECT_EQ(reported.Judge(), Verdict::kLeak);

  // Added to the record already judged a leak, which shows the ranking.
  record.AddFault("cycle 3: get output: timeout");
  EXPECT_EQ(record.Judge(), Verdict::kFault);
  EXPECT_EQ(record.ExitCode(), 2);
}

// Both samples lie before cycle 100, so there is no baseline; the rise of 1 MiB yields no finding
// and Judge falls through to flat.
TEST(SoakRecordTest, NoSampleAfterTheWarmUpJudgesNoGrowth) {
  SoakRecord record({{"bytes", "bytes", Rule::kFlat, 0}}, 100);
  record.Add(0, {0});
  record.Add(50, {1 << 20});
  EXPECT_TRUE(record.Findings().empty());
  EXPECT_EQ(record.Judge(), Verdict::kFlat);
}

TEST(SoakRecordTest, PrintsSamplesFindingsAndVerdict) {
  // Cycle 10 is the baseline: 33 - 31 gives the rise of 2 expected below. The 30 at cycle 0 plays
  // no part, and the unmeasured value beside it is what prints n/a.
  SoakRecord record({{"handles", "handles", Rule::kFlat, 0}, {"in session", "connections", Rule::kShown, 0}}, 10);
  record.Add(0, {30, N});
  record.Add(10, {31, 1});
  record.Add(20, {33, 1});
  char buffer[4096] = "";
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  record.Print(out);
  // A stream that was written must be repositioned before it is read.
  std::rewind(out);
  std::string text(buffer, std::fread(buffer, 1, sizeof buffer - 1, out));
  std::fclose(out);
  EXPECT_NE(text.find("n/a"), std::string::npos) << text;
  EXPECT_NE(text.find("handles                      from 31 handles rose at most 2 (bound 0): GROWING"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("verdict: leak\n"), std::string::npos) << text;
}

TEST(SoakPlanTest, ReadsTheCommandLineAndSpreadsTheOperations) {
  std::string error;
  auto plan = ParsePlan({}, &error);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->cycles, 1000);
  EXPECT_EQ(plan->operations, 100000);
  EXPECT_EQ(plan->sampleEvery, 100);
  // (1000 + 4) / 5 = 200, a fifth of the cycles rounded up.
  EXPECT_EQ(plan->WarmupCycles(), 200);

  // 100 operations over 7 cycles split as 14, 14, 14, 15, 14, 14, 15, since each end is rounded
  // down.
  plan = ParsePlan({"--cycles", "7", "--operations", "100"}, &error);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->sampleEvery, 1);
  std::int64_t total = 0;
  for (int cycle = 1; cycle <= plan->cycles; ++cycle) {
    // Each cycle starts where the one before ended, so no index is skipped or run twice.
    EXPECT_EQ(plan->FirstOperation(cycle), cycle == 1 ? 0 : plan->EndOperation(cycle - 1));
    total += plan->EndOperation(cycle) - plan->FirstOperation(cycle);
  }
  EXPECT_EQ(total, 100);

  // In turn: no value, below the range, a sign, an exponent, an unknown name.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"--cycles"}, {"--cycles", "0"}, {"--cycles", "-5"}, {"--operations", "1e5"}, {"--speed", "3"}}) {
    EXPECT_FALSE(ParsePlan(bad, &error)) << bad[0];
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace soak
