// How long a soak runs and how often it looks at the process: read from the
// command line of a soak program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace soak {

struct Plan {
  int cycles = 1000;            // Initialize/Close cycles
  std::int64_t operations = 100000;  // operations, spread evenly over the cycles
  int sampleEvery = 100;        // cycles between two samples
  // Samples of the first cycles (the warm-up: caches, pools and lazily made
  // tables filling) do not count; growth is measured from the first sample after it.
  int WarmupCycles() const { return (cycles + 4) / 5; }
  // The operations of cycle `cycle` (1-based) are [first, end).
  std::int64_t FirstOperation(int cycle) const { return operations * (cycle - 1) / cycles; }
  std::int64_t EndOperation(int cycle) const { return operations * cycle / cycles; }
};

// Reads "--cycles N --operations N [--sample-every N]" (each optional; the
// sample interval defaults to a tenth of the cycles). nullopt for anything else,
// with the reason in *error.
std::optional<Plan> ParsePlan(const std::vector<std::string>& arguments, std::string* error);
// ParsePlan on a program's arguments; on failure prints the reason and the usage of
// `program` to stderr.
std::optional<Plan> PlanFromCommandLine(int argc, char** argv, const char* program);

}  // namespace soak
