// A test program that hangs in its second case, having written a line to standard error:
// the supervisor of its run must stop it at its deadline, name that case and show that line.
// Ten minutes, not for ever, so that a runner that fails to stop it does
// not leave it running for good.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

TEST(RunnerHangProbe, Passes) { SUCCEED(); }

TEST(RunnerHangProbe, Hangs) {
  std::fputs("runner-hang-probe: on standard error before it hangs\n", stderr);
  std::fflush(stderr);
  std::this_thread::sleep_for(std::chrono::minutes(10));
}
