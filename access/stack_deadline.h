// One deadline for one exchange, taken from a StackTimeout. Waits are cut into
// slices of at most one 250 ms tick, and every slice is bounded by what is
// left, so neither a silent peer nor a peer that drips bytes or sends frames
// that do not match can hold a call past its time-out.
#pragma once

#include <chrono>
#include <cstdint>

#include "access/stack.h"

class StackDeadline {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kTickMilliseconds = 250;

  explicit StackDeadline(const StackTimeout& timeout) : end_(Clock::now() + Length(timeout)) {}

  bool Expired() const { return Clock::now() >= end_; }

  // Milliseconds for the next wait: one tick at most, 0 once expired.
  int NextSliceMs() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now()).count();
    if (left <= 0) return 0;
    return left < kTickMilliseconds ? static_cast<int>(left) + 1 : kTickMilliseconds;
  }

 private:
  static Clock::duration Length(const StackTimeout& t) {
    const std::int64_t ns = (t.seconds > 0 ? std::int64_t{t.seconds} * 1000000000 : 0) +
                            (t.nanoseconds > 0 ? std::int64_t{t.nanoseconds} : 0);
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns));
  }

  Clock::time_point end_;
};
