/*
 * Collects samples, faults and leaks during a run and works out the verdict only when asked. Judge
 * and Print compute the findings anew from the samples, so nothing derived is stored. Samples must
 * arrive in rising cycle order, because the baseline is the first one at or past the warm-up
 * length and growth is sought from there on.
 */
#include "tests/soak/soak_record.h"

#include <algorithm>
#include <cinttypes>
#include <utility>

namespace soak {
namespace {

// Limits the texts kept, not the count, so a run that fails at each call does not fill memory.
constexpr std::size_t kKeptFaults = 10;

std::string Cell(std::int64_t value) {
  if (value == kNotMeasured) return "n/a";
  return std::to_string(value);
}

}  // namespace

SoakRecord::SoakRecord(std::vector<Figure> figures, int warmupCycles)
    : figures_(std::move(figures)), warmupCycles_(warmupCycles) {}

// Each spare gets capacity for a full row, so Add can fill it later without allocating.
void SoakRecord::Reserve(std::size_t samples) {
  samples_.reserve(samples_.size() + samples);
  spareValues_.resize(samples);
  for (auto& values : spareValues_) values.reserve(figures_.size());
}

// Pads or cuts the row to one value per figure, which lets Findings and Print index it without
// checks.
void SoakRecord::Add(int cycle, std::vector<std::int64_t> values) {
  values.resize(figures_.size(), kNotMeasured);
  if (!spareValues_.empty()) {
    std::vector<std::int64_t> kept = std::move(spareValues_.back());
    spareValues_.pop_back();
    kept.assign(values.begin(), values.end());
    // The record keeps the reserved buffer; the caller's is freed with kept at the end of the
    // block.
    values.swap(kept);
  }
  samples_.push_back(Sample{cycle, std::move(values)});
}

void SoakRecord::AddFault(const std::string& what) {
  if (faults_.size() < kKeptFaults) faults_.push_back(what);
  ++faultCount_;
}

void SoakRecord::AddLeak(const std::string& what) { leaks_.push_back(what); }

// A warm-up of 200 with samples every 100 cycles makes cycle 200 the baseline. The pointer lasts
// only until samples_ changes.
const Sample* SoakRecord::Baseline() const {
  for (const Sample& sample : samples_) {
    if (sample.cycle >= warmupCycles_) return &sample;
  }
  return nullptr;
}

std::vector<Finding> SoakRecord::Findings() const {
  std::vector<Finding> findings;
  const Sample* baseline = Baseline();
  for (std::size_t i = 0; i < figures_.size(); ++i) {
    const Figure& figure = figures_[i];
    if (figure.rule == Rule::kShown) continue;
    Finding finding{&figure, 0, kNotMeasured, false};
    if (figure.rule == Rule::kFlat) {
      if (baseline == nullptr || baseline->values[i] == kNotMeasured) continue;
      finding.baseline = baseline->values[i];
      // Starts at the baseline itself, so a falling figure reports 0: values 10, 8, 6 give rises
      // of 0, -2, -4.
      for (const Sample* s = baseline; s != samples_.data() + samples_.size(); ++s) {
        if (s->values[i] != kNotMeasured) finding.worst = std::max(finding.worst, s->values[i] - finding.baseline);
      }
    } else {
      // Warm-up samples count here. kNotMeasured is the lowest int64, so one real value displaces
      // it.
      for (const Sample& s : samples_) finding.worst = std::max(finding.worst, s.values[i]);
      if (finding.worst == kNotMeasured) continue;
    }
    // A bound of 3 over a baseline of 10 accepts 13 and rejects 14.
    finding.broken = finding.worst > figure.bound;
    findings.push_back(finding);
  }
  return findings;
}

Verdict SoakRecord::Judge() const {
  if (faultCount_ > 0) return Verdict::kFault;
  if (!leaks_.empty()) return Verdict::kLeak;
  for (const Finding& f : Findings()) {
    if (f.broken) return Verdict::kLeak;
  }
  return Verdict::kFlat;
}

int SoakRecord::ExitCode() const {
  switch (Judge()) {
    case Verdict::kFlat:
      return 0;
    case Verdict::kLeak:
      return 1;
    default:
      return 2;
  }
}

void SoakRecord::Print(std::FILE* out) const {
  std::fprintf(out, "%8s", "cycle");
  // Names shorter than 10 characters get a column of 10; the rows below must use the same width.
  for (const Figure& f : figures_) std::fprintf(out, "  %*s", static_cast<int>(std::max<std::size_t>(f.name.size(), 10)), f.name.c_str());
  std::fprintf(out, "\n");
  for (const Sample& s : samples_) {
    std::fprintf(out, "%8d", s.cycle);
    for (std::size_t i = 0; i < figures_.size(); ++i) {
      std::fprintf(out, "  %*s", static_cast<int>(std::max<std::size_t>(figures_[i].name.size(), 10)),
                   Cell(s.values[i]).c_str());
    }
    std::fprintf(out, "\n");
  }
  std::fprintf(out, "warm-up: the first %d cycles\n", warmupCycles_);
  for (const Finding& f : Findings()) {
    if (f.figure->rule == Rule::kFlat) {
      std::fprintf(out, "%-28s from %" PRId64 " %s rose at most %" PRId64 " (bound %" PRId64 "): %s\n",
                   f.figure->name.c_str(), f.baseline, f.figure->unit.c_str(), f.worst, f.figure->bound,
                   f.broken ? "GROWING" : "flat");
    } else {
      std::fprintf(out, "%-28s at most %" PRId64 " %s (bound %" PRId64 "): %s\n", f.figure->name.c_str(), f.worst,
                   f.figure->unit.c_str(), f.figure->bound, f.broken ? "OVER" : "ok");
    }
  }
  for (const std::string& leak : leaks_) std::fprintf(out, "leak: %s\n", leak.c_str());
  for (const std::string& fault : faults_) std::fprintf(out, "fault: %s\n", fault.c_str());
  // With 14 faults, ten are listed and this line gives the total.
  if (faultCount_ > static_cast<std::int64_t>(faults_.size())) {
    std::fprintf(out, "fault: ... %" PRId64 " faults in all\n", faultCount_);
  }
  // Indexed by Verdict, so the order must follow the enum.
  static const char* const kVerdicts[] = {"flat after warm-up, nothing leaked", "leak", "fault"};
  std::fprintf(out, "verdict: %s\n", kVerdicts[static_cast<int>(Judge())]);
}

}  // namespace soak
