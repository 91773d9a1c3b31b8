// The samples of a soak run and the verdict drawn from them.
//
// Each figure has a rule:
//   kFlat  after the warm-up the figure may rise at most `bound` above its value at
//          the first sample after the warm-up (the baseline), at any later sample;
//   kCap   the figure may never exceed `bound` (e.g. connections still open after
//          Close: 0);
//   kShown printed for reference, judged by nothing.
// A figure a platform cannot measure is kNotMeasured in every sample and judged by
// nothing. Faults (a call that gave an unexpected result, a session that would not
// open) and leaks found otherwise (a leak checker's report) are kept apart from
// figures.
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace soak {

constexpr std::int64_t kNotMeasured = std::numeric_limits<std::int64_t>::min();

enum class Rule { kFlat, kCap, kShown };

struct Figure {
  std::string name;
  std::string unit;
  Rule rule;
  std::int64_t bound;
};

struct Sample {
  int cycle;
  std::vector<std::int64_t> values;  // one per figure, in the figures' order
};

struct Finding {
  const Figure* figure;
  std::int64_t baseline;  // kFlat: value at the baseline sample; kCap: 0
  std::int64_t worst;     // kFlat: largest rise over the baseline; kCap: largest value
  bool broken;
};

enum class Verdict { kFlat, kLeak, kFault };

class SoakRecord {
 public:
  SoakRecord(std::vector<Figure> figures, int warmupCycles);

  // Makes room for this many samples at once, so that the record's own growth does
  // not show in the heap figures it keeps.
  void Reserve(std::size_t samples);
  void Add(int cycle, std::vector<std::int64_t> values);
  void AddFault(const std::string& what);
  void AddLeak(const std::string& what);

  // One finding per judged figure (kFlat figures only once a sample after the
  // warm-up exists).
  std::vector<Finding> Findings() const;
  Verdict Judge() const;
  // 0 flat, 1 leak, 2 fault.
  int ExitCode() const;
  // The samples as a table, the findings, the faults and the verdict line.
  void Print(std::FILE* out) const;

 private:
  const Sample* Baseline() const;

  std::vector<Figure> figures_;
  int warmupCycles_;
  std::vector<Sample> samples_;
  std::vector<std::vector<std::int64_t>> spareValues_;  // made by Reserve, used by Add
  std::vector<std::string> faults_;  // the first kKeptFaults texts
  std::int64_t faultCount_ = 0;
  std::vector<std::string> leaks_;
};

}  // namespace soak
