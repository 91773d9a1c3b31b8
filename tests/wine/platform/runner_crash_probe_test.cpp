// A test program that crashes in its second case: its runner must name that case.
#include <gtest/gtest.h>

TEST(RunnerProbe, Passes) { SUCCEED(); }

TEST(RunnerProbe, Crashes) {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}
