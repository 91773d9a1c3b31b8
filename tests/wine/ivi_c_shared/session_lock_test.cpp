// The session lock: recursive per thread, exclusive across threads, and safe against
// a Dispose while it is held or awaited. Every wait has a deadline; a worker that
// misses it is freed by disposing of its session so that the test still ends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include "platform/ivi_c_shared/ivi_c_shared.h"

namespace {

constexpr auto kDeadline = std::chrono::seconds(5);
constexpr ViStatus kInvalid = IVI_C_SHARED_ERROR_INVALID_SESSION;

class Worker {
 public:
  Worker(ViSession session, std::function<void()> body) : session_(session) {
    auto done = std::make_shared<std::promise<void>>();
    finished_ = done->get_future();
    thread_ = std::thread([body = std::move(body), done] {
      body();
      done->set_value();
    });
  }
  ~Worker() {
    if (!Finished()) {
      IviSession_Dispose(session_);  // wakes a worker stuck in Lock
      if (!Finished()) {             // still stuck: end the program rather than hang
        fprintf(stderr, "worker missed its deadline\n");
        fflush(stderr);
        std::_Exit(3);
      }
    }
    thread_.join();
  }
  bool Finished() { return finished_.wait_for(kDeadline) == std::future_status::ready; }

 private:
  ViSession session_;
  std::future<void> finished_;
  std::thread thread_;
};

struct SessionFixture : ::testing::Test {
  void SetUp() override { ASSERT_EQ(IviSession_New(&session), VI_SUCCESS); }
  void TearDown() override { IviSession_Dispose(session); }
  ViSession session = VI_NULL;
};

using IviCSharedLock = SessionFixture;

TEST_F(IviCSharedLock, HolderTakesItAgainAndReleasesLevelByLevel) {
  ASSERT_EQ(IviSession_Lock(session, nullptr), VI_SUCCESS);
  ASSERT_EQ(IviSession_Lock(session, nullptr), VI_SUCCESS);
  EXPECT_EQ(IviSession_Unlock(session, nullptr), VI_SUCCESS);
  EXPECT_EQ(IviSession_Unlock(session, nullptr), VI_SUCCESS);
  EXPECT_EQ(IviSession_Unlock(session, nullptr), IVI_C_SHARED_ERROR_NOT_LOCKED);
}

TEST_F(IviCSharedLock, CallerFlagTakesAndReleasesOneLevelOnly) {
  ViBoolean has = VI_FALSE;
  ASSERT_EQ(IviSession_Lock(session, &has), VI_SUCCESS);
  EXPECT_EQ(has, VI_TRUE);
  EXPECT_EQ(IviSession_Lock(session, &has), VI_SUCCESS);  // already held: no second level
  EXPECT_EQ(IviSession_Unlock(session, &has), VI_SUCCESS);
  EXPECT_EQ(has, VI_FALSE);
  EXPECT_EQ(IviSession_Unlock(session, &has), VI_SUCCESS);  // not held: nothing to do
  EXPECT_EQ(IviSession_Unlock(session, nullptr), IVI_C_SHARED_ERROR_NOT_LOCKED);
}

// Another thread gets the lock only after the holder released its last level.
TEST_F(IviCSharedLock, OtherThreadWaitsForTheLastRelease) {
  ASSERT_EQ(IviSession_Lock(session, nullptr), VI_SUCCESS);
  ASSERT_EQ(IviSession_Lock(session, nullptr), VI_SUCCESS);
  std::atomic<bool> started{false}, released{false}, releasedFirst{false};
  ViStatus lockStatus = _VI_ERROR;
  ViStatus foreignUnlock = VI_SUCCESS;
  {
    Worker worker(session, [&] {
      foreignUnlock = IviSession_Unlock(session, nullptr);
      started = true;
      lockStatus = IviSession_Lock(session, nullptr);
      releasedFirst = released.load();
      IviSession_Unlock(session, nullptr);
    });
    while (!started) std::this_thread::yield();
    // Give a faulty lock the chance to let the worker in early.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(IviSession_Unlock(session, nullptr), VI_SUCCESS);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    released = true;
    EXPECT_EQ(IviSession_Unlock(session, nullptr), VI_SUCCESS);
    ASSERT_TRUE(worker.Finished());
  }
  EXPECT_EQ(foreignUnlock, IVI_C_SHARED_ERROR_NOT_LOCKED);
  EXPECT_EQ(lockStatus, VI_SUCCESS);
  EXPECT_TRUE(releasedFirst);
}

TEST_F(IviCSharedLock, ExcludesThreadsUnderContention) {
  std::atomic<int> inside{0}, overlaps{0}, ready{0};
  auto body = [&] {
    // All three start together, so that their loops really overlap in time.
    for (++ready; ready < 3;) std::this_thread::yield();
    for (int i = 0; i < 300; ++i) {
      if (IviSession_Lock(session, nullptr) != VI_SUCCESS) return;
      if (inside.fetch_add(1) != 0) ++overlaps;
      std::this_thread::yield();
      inside.fetch_sub(1);
      IviSession_Unlock(session, nullptr);
    }
  };
  {
    Worker a(session, body), b(session, body), c(session, body);
    ASSERT_TRUE(a.Finished());
    ASSERT_TRUE(b.Finished());
    ASSERT_TRUE(c.Finished());
  }
  EXPECT_EQ(overlaps, 0);
}

// Disposing of a session while one thread holds its lock and another waits for it:
// the waiter returns, the holder's release reports the session gone.
TEST_F(IviCSharedLock, DisposeFreesWaitersAndOrphansTheHolder) {
  ASSERT_EQ(IviSession_Lock(session, nullptr), VI_SUCCESS);
  std::atomic<bool> started{false};
  ViStatus waiterStatus = VI_SUCCESS;
  {
    Worker waiter(session, [&] {
      started = true;
      waiterStatus = IviSession_Lock(session, nullptr);
    });
    while (!started) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(IviSession_Dispose(session), VI_SUCCESS);
    ASSERT_TRUE(waiter.Finished());
  }
  EXPECT_EQ(waiterStatus, kInvalid);
  EXPECT_EQ(IviSession_Unlock(session, nullptr), kInvalid);
  EXPECT_EQ(IviSession_Lock(session, nullptr), kInvalid);
}

}  // namespace
