// capi_soak [--cycles N] [--operations N] [--sample-every N]: the driver DLL under soak
// through its C functions (defaults: 1000 cycles, 100000 operations, a sample every
// 100 cycles), against card_emulator.exe started beside it. Exit status 0 flat,
// 1 leak, 2 fault or bad command line.
#include <windows.h>

#include <cstdio>
#include <exception>

#include "tests/soak/capi_soak_target.h"

namespace {

// The emulator outlives a run only by this much should this program die first.
int EmulatorSeconds(const soak::Plan& plan) {
  return 600 + static_cast<int>(plan.operations / 100) + plan.cycles;
}

}  // namespace

int main(int argc, char** argv) {
  auto plan = soak::PlanFromCommandLine(argc, argv, "capi_soak");
  if (!plan) return 2;
  // A client thread as the C functions expect to find one: COM in the
  // multithreaded apartment, kept for the whole run.
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
    std::fprintf(stderr, "capi_soak: COM did not start\n");
    return 2;
  }
  int code = 2;
  try {
    soak::CapiSoakTarget target(EmulatorSeconds(*plan));
    code = soak::RunSoak(*plan, target);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "capi_soak: %s\n", e.what());
  }
  CoUninitialize();
  return code;
}
