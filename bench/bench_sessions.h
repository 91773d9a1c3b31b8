// The many-session benchmarks, one program per way of reaching the driver (the native
// layer, the C exports under Wine): each supplies its workers and this runs the same
// measurements on them.
//   - N sessions on N threads, each on an emulated mainframe of its own, against one
//     session alone, N = 1, 2, 4, ... up to the core count; target: speed-up >= 0.8 N.
//     Raw clients on cards of their own are measured the same way first: that is what
//     the machine itself allows.
//   - The same for opening and closing sessions, next to raw clients that put the same
//     frames on the wire over connections of their own. Every run makes a fixed count of
//     sessions per thread, not as many as a time span allows: each session holds a
//     local port for a minute after it closes (bench_ports.h).
//   - One session driven from 8 threads at once, each on its own channel with values
//     of its own: throughput and crossed replies (target: none).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "bench/bench_card.h"
#include "bench/bench_measure.h"

namespace bench {

struct SessionDriver {
  const char* name;
  // A worker with a card and a session of its own, making set+get pairs on CH1.
  MakeWorker operations;
  // A worker with a card of its own, opening and closing sessions on it.
  MakeWorker sessions;
  // Calls its argument with the set+get of one session on one card.
  std::function<void(const std::function<void(const SetGet&)>&)> withSharedSession;
};

constexpr int kSharedSessionThreads = 8;

// What one run of RunSessionBenches measures, and the connections it opens.
struct SessionPlan {
  int cores;
  int rounds;
  std::chrono::milliseconds span;  // of every timed run
  int sessionsPerThread;           // in every run of the session rows
  // A worker of the operation rows holds one connection (a raw client's, or its
  // session's); a worker of the session rows opens one per session; the shared session
  // is one more.
  long long Connections() const {
    const long long workers = WorkersOfScaling(cores, rounds);
    return 2 * workers + 2 * workers * sessionsPerThread + 1;
  }
};

inline int Cores() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

// The session rows, raw clients and driver together, open about 2,000 connections at
// scale 1 and 1,000 more per step of scale, however many cores there are: so that even
// the long run of tools/bench.sh stays within half of the default dynamic range.
inline SessionPlan PlanSessions(int scale) {
  constexpr int kRounds = 3;
  constexpr int kLeastSessions = 2;
  const int cores = Cores();
  const long long budget = 1000LL * (scale + 1);
  const long long perThread = budget / (2 * WorkersOfScaling(cores, kRounds));
  return {cores, kRounds, std::chrono::milliseconds(500 * scale),
          static_cast<int>(std::max<long long>(kLeastSessions, perThread))};
}

inline void RunSessionBenches(const SessionDriver& driver, const SessionPlan& plan) {
  const RunLength timed{plan.span, 0};
  const RunLength counted{std::chrono::milliseconds(0), plan.sessionsPerThread};
  std::printf("%d cores; every figure is the median of %d rounds, N and one alone in turns\n", plan.cores, plan.rounds);
  std::printf("4. N sessions on N threads, each on a mainframe of its own: set+get pairs, runs of %lld ms\n",
              static_cast<long long>(plan.span.count()));
  PrintScaling("raw frame clients (the machine's own ceiling)", plan.cores, plan.rounds, timed, RawCardWorker);
  PrintScaling(driver.name, plan.cores, plan.rounds, timed, driver.operations);
  std::printf("   sessions opened and closed (Initialize + Close), runs of %d sessions on each thread\n",
              plan.sessionsPerThread);
  PrintScaling("raw clients' sessions (the same frames, connection and all)", plan.cores, plan.rounds, counted,
               RawSessionWorker);
  PrintScaling(driver.name, plan.cores, plan.rounds, counted, driver.sessions);
  std::printf("5. one session driven from %d threads at once\n", kSharedSessionThreads);
  driver.withSharedSession([&](const SetGet& setGet) {
    PrintSharedSession(driver.name, kSharedSessionThreads, plan.span * plan.rounds, setGet);
  });
}

}  // namespace bench
