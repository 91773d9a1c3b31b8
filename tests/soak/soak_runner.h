// The loop every soak program runs: sample, then `cycles` times open a session, run
// that cycle's share of the operations, close it, and sample every `sampleEvery`
// cycles; then print the record and its verdict.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/soak/soak_plan.h"
#include "tests/soak/soak_record.h"

namespace soak {

class SoakTarget {
 public:
  virtual ~SoakTarget() = default;
  // The figures Probe measures, in its order.
  virtual std::vector<Figure> Figures() const = 0;
  // Opens a session; false with the reason in *why.
  virtual bool Open(std::string* why) = 0;
  // Operation `index` of the whole run (the target picks its call by it); false
  // with the reason when the call's result was not the expected one.
  virtual bool Operate(std::int64_t index, std::string* why) = 0;
  // Called once per sampled cycle while the session is open.
  virtual void ProbeOpenSession() = 0;
  virtual bool Close(std::string* why) = 0;
  // One value per figure, taken between sessions.
  virtual std::vector<std::int64_t> Probe() = 0;
  // After the last cycle: anything a leak check of the whole run finds.
  virtual void Finish(SoakRecord& record) { (void)record; }
};

// Runs the plan; prints to stdout; returns the record's exit code.
int RunSoak(const Plan& plan, SoakTarget& target);

}  // namespace soak
