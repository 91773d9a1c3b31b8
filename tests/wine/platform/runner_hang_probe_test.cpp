// A test program that hangs in its second case: its runner must stop it at its deadline and
// name that case. Ten minutes, not for ever, so that a runner that fails to stop it does
// not leave it running for good.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

TEST(RunnerHangProbe, Passes) { SUCCEED(); }

TEST(RunnerHangProbe, Hangs) { std::this_thread::sleep_for(std::chrono::minutes(10)); }
