// Runs one thread per row through two phases: every thread does its first part, the
// main thread then takes a look while all of them wait, every thread does its second
// part, and the main thread looks again before the threads end (so what a thread holds
// until its end does not count).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class RowThreads {
 public:
  explicit RowThreads(std::size_t count) : count_(count) {}

  void Run(const std::function<void(std::size_t)>& first, const std::function<void()>& between,
           const std::function<void(std::size_t)>& second, const std::function<void()>& last) {
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < count_; ++i) {
      threads.emplace_back([&, i] {
        first(i);
        Arrive(1);
        second(i);
        Arrive(2);
      });
    }
    AwaitAll(1);
    between();
    Open(1);
    AwaitAll(2);
    last();
    Open(2);
    for (std::thread& thread : threads) thread.join();
  }

 private:
  // Counts the thread in for a phase and waits until the main thread lets it on.
  void Arrive(int phase) {
    std::unique_lock<std::mutex> lock(mutex_);
    ++arrived_[phase - 1];
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_ >= phase; });
  }
  void AwaitAll(int phase) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return arrived_[phase - 1] == count_; });
  }
  void Open(int phase) {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = phase;
    changed_.notify_all();
  }

  std::size_t count_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t arrived_[2] = {0, 0};
  int open_ = 0;
};
