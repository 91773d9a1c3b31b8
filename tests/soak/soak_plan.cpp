/*
 * Turns name and value pairs into a Plan, starting from the defaults and stopping at the first
 * pair it cannot accept. ParsePlan prints nothing; PlanFromCommandLine drops the program name and
 * reports the failure. A repeated option takes its last value.
 */
#include "tests/soak/soak_plan.h"

#include <cstdio>
#include <cstdlib>

namespace soak {
namespace {

// Takes digits only, so signs, blanks and 1e5 are refused; the length limit keeps strtoll from
// overflowing. *out is set even when the range check then fails.
bool ReadNumber(const std::string& text, std::int64_t low, std::int64_t high, std::int64_t* out) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 12) return false;
  *out = std::strtoll(text.c_str(), nullptr, 10);
  return *out >= low && *out <= high;
}

}  // namespace

std::optional<Plan> ParsePlan(const std::vector<std::string>& arguments, std::string* error) {
  Plan plan;
  bool sampleGiven = false;
  for (std::size_t i = 0; i < arguments.size(); i += 2) {
    const std::string& name = arguments[i];
    std::int64_t n = 0;
    if (i + 1 >= arguments.size()) {
      *error = "missing value after " + name;
      return std::nullopt;
    }
    const std::string& value = arguments[i + 1];
    if (name == "--cycles" && ReadNumber(value, 1, 10000000, &n)) {
      plan.cycles = static_cast<int>(n);
    } else if (name == "--operations" && ReadNumber(value, 0, 1000000000000LL, &n)) {
      plan.operations = n;
    } else if (name == "--sample-every" && ReadNumber(value, 1, 10000000, &n)) {
      plan.sampleEvery = static_cast<int>(n);
      sampleGiven = true;
    } else {
      *error = "bad argument " + name + " " + value;
      return std::nullopt;
    }
  }
  // Decided after the loop, so option order does not matter: 250 cycles give 25, and 7 give 1
  // because the runner divides by this value.
  if (!sampleGiven) plan.sampleEvery = plan.cycles >= 10 ? plan.cycles / 10 : 1;
  return plan;
}

std::optional<Plan> PlanFromCommandLine(int argc, char** argv, const char* program) {
  std::string error;
  auto plan = ParsePlan(std::vector<std::string>(argv + 1, argv + argc), &error);
  if (!plan) {
    std::fprintf(stderr, "%s: %s\nusage: %s [--cycles N] [--operations N] [--sample-every N]\n", program,
                 error.c_str(), program);
  }
  return plan;
}

}  // namespace soak
