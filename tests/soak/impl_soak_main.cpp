// impl_soak [--cycles N] [--operations N] [--sample-every N]: the implementation layer
// under soak (defaults: 1000 cycles, 100000 operations, a sample every 100 cycles).
// Exit status 0 flat, 1 leak, 2 fault or bad command line.
#include <cstdio>
#include <exception>

#include "tests/soak/impl_soak_target.h"

int main(int argc, char** argv) {
  auto plan = soak::PlanFromCommandLine(argc, argv, "impl_soak");
  if (!plan) return 2;
  try {
    soak::ImplSoakTarget target;
    return soak::RunSoak(*plan, target);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "impl_soak: %s\n", e.what());
    return 2;
  }
}
