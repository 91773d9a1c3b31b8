#include "tests/soak/soak_runner.h"

#include <cinttypes>
#include <cstdio>

namespace soak {
namespace {

// A session that will not open ends the run: every later cycle would only repeat it.
bool RunCycle(const Plan& plan, int cycle, SoakTarget& target, SoakRecord& record) {
  std::string why;
  if (!target.Open(&why)) {
    record.AddFault("cycle " + std::to_string(cycle) + ": the session did not open: " + why);
    return false;
  }
  for (std::int64_t i = plan.FirstOperation(cycle); i < plan.EndOperation(cycle); ++i) {
    if (!target.Operate(i, &why)) record.AddFault("cycle " + std::to_string(cycle) + ": " + why);
  }
  if (cycle % plan.sampleEvery == 0) target.ProbeOpenSession();
  if (!target.Close(&why)) record.AddFault("cycle " + std::to_string(cycle) + ": close: " + why);
  return true;
}

}  // namespace

int RunSoak(const Plan& plan, SoakTarget& target) {
  SoakRecord record(target.Figures(), plan.WarmupCycles());
  // Room for every sample now, so the record's own growth stays out of the heap figures.
  record.Reserve(plan.cycles / plan.sampleEvery + 1);
  std::printf("soak: %d cycles, %" PRId64 " operations, a sample every %d cycles\n", plan.cycles,
              plan.operations, plan.sampleEvery);
  std::fflush(stdout);
  record.Add(0, target.Probe());
  for (int cycle = 1; cycle <= plan.cycles; ++cycle) {
    if (!RunCycle(plan, cycle, target, record)) break;
    if (cycle % plan.sampleEvery == 0) record.Add(cycle, target.Probe());
  }
  target.Finish(record);
  record.Print(stdout);
  std::fflush(stdout);
  return record.ExitCode();
}

}  // namespace soak
