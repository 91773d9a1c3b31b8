// Measuring helpers every benchmark shares: timing a loop of calls, paths taken in
// turns with median ratios, and rates of many threads at once. Benchmarks print what
// they measure next to their targets; they never fail on a figure.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;
// One call of a measured loop; the argument counts the calls from 0.
using Call = std::function<void(int)>;

inline double NanosecondsOf(int calls, const Call& call) {
  const auto start = Clock::now();
  for (int i = 0; i < calls; ++i) call(i);
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / calls;
}

// The best of `runs` loops of `calls` calls, in nanoseconds per call.
inline double BestNanosecondsPerCall(int calls, int runs, const Call& call) {
  double best = 1e300;
  for (int run = 0; run < runs; ++run) best = std::min(best, NanosecondsOf(calls, call));
  return best;
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// "met" or "NOT met", for a figure printed beside its target.
inline const char* Verdict(bool met) { return met ? "met" : "NOT met"; }

struct Path {
  std::string name;
  Call call;
  int weight = 1;        // this path makes weight x calls per round (for quick calls)
  bool targeted = true;  // false: a second reference, shown without the target
};

// Per path: the median time per call over the rounds, and the median over the rounds of
// its time divided by the first path's time in the same round.
struct PathFigures {
  std::string name;
  double nanoseconds = 0.0;
  double ratio = 0.0;
  bool targeted = true;
};

// Calls TakeTurns makes of one path: one to warm it, then weight x calls per round.
inline long long CallsOfTurns(int calls, int rounds, int weight = 1) {
  return 1 + static_cast<long long>(rounds) * calls * weight;
}

// Runs every path for `calls` calls per round, in turns, `rounds` times (each path once
// first to warm it), so that a busy moment of the machine falls on all paths alike. The
// first path is the reference of the ratios.
inline std::vector<PathFigures> TakeTurns(const std::vector<Path>& paths, int calls, int rounds) {
  std::vector<std::vector<double>> times(paths.size());
  std::vector<std::vector<double>> ratios(paths.size());
  for (const Path& path : paths) path.call(0);
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t p = 0; p < paths.size(); ++p) {
      times[p].push_back(NanosecondsOf(calls * paths[p].weight, paths[p].call));
    }
    for (std::size_t p = 0; p < paths.size(); ++p) ratios[p].push_back(times[p].back() / times[0].back());
  }
  std::vector<PathFigures> figures;
  for (std::size_t p = 0; p < paths.size(); ++p) {
    figures.push_back({paths[p].name, Median(times[p]), Median(ratios[p]), paths[p].targeted});
  }
  return figures;
}

// Prints the figures of TakeTurns in microseconds, with a target on the ratio of every
// path but the reference (ratio <= limit).
inline void PrintTurns(const std::vector<PathFigures>& figures, double limit) {
  for (std::size_t p = 0; p < figures.size(); ++p) {
    std::printf("  %-34s %9.2f us", figures[p].name.c_str(), figures[p].nanoseconds / 1000);
    if (p == 0) {
      std::printf("  (reference)\n");
    } else if (!figures[p].targeted) {
      std::printf("  ratio %5.2f\n", figures[p].ratio);
    } else {
      std::printf("  ratio %5.2f  (target <= %.2f: %s)\n", figures[p].ratio, limit,
                  Verdict(figures[p].ratio <= limit));
    }
  }
}

// The median of one path's time over another's, printed as a ratio.
inline void PrintRatio(const std::vector<PathFigures>& figures, std::size_t path, std::size_t reference) {
  std::printf("  %s / %s: %.2f\n", figures[path].name.c_str(), figures[reference].name.c_str(),
              figures[path].nanoseconds / figures[reference].nanoseconds);
}

// A worker of a many-thread run: made on its own thread before the start, then called
// until the run ends; destroyed on its thread afterwards.
using MakeWorker = std::function<Call(int thread)>;

// How long one run of workers lasts: a span of time, or a fixed count of calls on every
// thread (calls that each open a connection: their count must be known beforehand).
struct RunLength {
  std::chrono::milliseconds span{0};
  int callsPerThread = 0;
};

// Calls per second of `threads` workers running at once for `length`: with a count of
// calls, every worker makes that many and the time is the run's until the last one has
// finished. A worker that throws ends its thread; the message is printed and the run
// counts what was done.
inline double RateOnThreads(int threads, RunLength length, const MakeWorker& make) {
  std::mutex lock;
  std::condition_variable changed;
  int ready = 0;
  bool go = false;
  std::atomic<bool> stop{false};
  std::atomic<long long> done{0};
  std::vector<std::thread> pool;
  const long long limit = length.callsPerThread > 0 ? length.callsPerThread : -1;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      Call work;
      try {
        work = make(t);
      } catch (const std::exception& failure) {
        std::fprintf(stderr, "  worker %d could not start: %s\n", t, failure.what());
      } catch (...) {
        std::fprintf(stderr, "  worker %d could not start\n", t);
      }
      {
        std::unique_lock<std::mutex> hold(lock);
        ++ready;
        changed.notify_all();
        changed.wait(hold, [&] { return go; });
      }
      long long count = 0;
      try {
        while (work && count != limit && !stop.load(std::memory_order_relaxed)) work(static_cast<int>(count++));
      } catch (const std::exception& failure) {
        std::fprintf(stderr, "  worker %d stopped: %s\n", t, failure.what());
      } catch (...) {
        std::fprintf(stderr, "  worker %d stopped\n", t);
      }
      done += count;
    });
  }
  {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return ready == threads; });
    go = true;
  }
  changed.notify_all();
  const auto start = Clock::now();
  if (limit < 0) {
    std::this_thread::sleep_for(length.span);
    stop = true;
  }
  for (std::thread& thread : pool) thread.join();
  // In a timed run every worker was told to stop at once; the last call of each ends a
  // moment later.
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return done.load() / seconds;
}

// 1, 2, 4, ... up to `most` (and `most` itself when it is no power of two).
inline std::vector<int> ThreadCounts(int most) {
  std::vector<int> counts;
  for (int n = 1; n < most; n *= 2) counts.push_back(n);
  counts.push_back(std::max(1, most));
  return counts;
}

// Workers PrintScaling makes: for each N of ThreadCounts(most), N and one alone, per round.
inline long long WorkersOfScaling(int most, int rounds) {
  long long workers = 0;
  for (int n : ThreadCounts(most)) workers += 1 + n;
  return workers * rounds;
}

// For each N of ThreadCounts(most): the rate of N workers against one worker's, taken
// in turns for `rounds` rounds of `length` each; prints the median rates and the median
// per-round speed-up with the target speed-up >= 0.8 * N.
inline void PrintScaling(const char* what, int most, int rounds, RunLength length, const MakeWorker& make) {
  std::printf("  %s\n  %7s %14s %14s %9s  %s\n", what, "threads", "rate /s", "one alone /s", "speed-up",
              "target >= 0.8 x N");
  for (int n : ThreadCounts(most)) {
    std::vector<double> single, many, speedUps;
    for (int round = 0; round < rounds; ++round) {
      single.push_back(RateOnThreads(1, length, make));
      many.push_back(RateOnThreads(n, length, make));
      speedUps.push_back(many.back() / single.back());
    }
    const double speedUp = Median(speedUps);
    std::printf("  %7d %14.0f %14.0f %9.2f  (%.2f: %s)\n", n, Median(many), Median(single), speedUp, 0.8 * n,
                Verdict(speedUp >= 0.8 * n));
  }
}

// A value that names its thread and call, kept exactly by the card (whole milliohms in
// range): thread t writes only values in [1000 (t + 1), 1000 (t + 1) + 1000).
inline double ValueOf(int thread, int call) { return 1000.0 * (thread + 1) + call % 997 + 0.125; }

// One session shared by `threads` threads at once: thread t sets channel t + 1 to values
// of its own and reads each back (setGet(channel, value) returns what was read). A reply
// meant for another thread shows as a value of the wrong thread or call: every mismatch is
// counted and the first few are printed, as are failed calls.
using SetGet = std::function<double(int channel, double value)>;

inline void PrintSharedSession(const char* what, int threads, std::chrono::milliseconds span,
                               const SetGet& setGet) {
  std::mutex lock;
  std::vector<std::string> shown;
  std::atomic<long long> mismatches{0};
  std::atomic<long long> failures{0};
  const auto note = [&](const std::string& text) {
    std::lock_guard<std::mutex> hold(lock);
    if (shown.size() < 8) shown.push_back(text);
  };
  const double rate = RateOnThreads(threads, RunLength{span, 0}, [&](int thread) -> Call {
    return [&, thread](int call) {
      const double written = ValueOf(thread, call);
      try {
        const double read = setGet(thread + 1, written);
        if (read != written) {
          ++mismatches;
          note("thread " + std::to_string(thread) + " wrote " + std::to_string(written) + ", read " +
               std::to_string(read));
        }
      } catch (const std::exception& failure) {
        ++failures;
        note("thread " + std::to_string(thread) + " failed: " + failure.what());
      } catch (...) {
        ++failures;
        note("thread " + std::to_string(thread) + " failed");
      }
    };
  });
  std::printf("  %s: %d threads, %.0f set+get pairs/s, %lld crossed replies, %lld failed calls (target: 0, 0)\n",
              what, threads, rate, mismatches.load(), failures.load());
  for (const std::string& text : shown) std::printf("    %s\n", text.c_str());
}

}  // namespace bench
