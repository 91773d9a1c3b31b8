// The session lock gives back what its first lock made: with mingw-w64's thread
// library a plain std::recursive_mutex left 24 bytes behind per session.
#include "instrument/session_mutex.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "tests/soak/windows_probe.h"
#endif

namespace soak {
namespace {

TEST(SessionMutexTest, LockedAndDestroyedManyTimesLeavesTheHeapAsItWas) {
#ifndef _WIN32
  GTEST_SKIP() << "the process heap is walked on Windows only; LeakSanitizer watches the native build";
#else
  constexpr int kRounds = 1000;
  auto cycle = [] {
    SessionMutex lock;
    lock.lock();
    lock.lock();  // recursive, as Initialize running Reset takes it
    lock.unlock();
    lock.unlock();
  };
  cycle();
  const std::int64_t before = HeapBytesInUse();
  for (int i = 0; i < kRounds; ++i) cycle();
  // 24 bytes a round before the fix: 24000 in all.
  EXPECT_LT(HeapBytesInUse() - before, 1024);
#endif
}

}  // namespace
}  // namespace soak
