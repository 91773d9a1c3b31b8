// The many-session benchmarks, one program per way of reaching the driver (the native
// layer, the C exports under Wine): each supplies its workers and this runs the same
// measurements on them.
//   - N sessions on N threads, each on an emulated mainframe of its own, against one
//     session alone, N = 1, 2, 4, ... up to the core count; target: speed-up >= 0.8 N.
//     Raw clients on cards of their own are measured the same way first: that is what
//     the machine itself allows.
//   - The same for opening and closing sessions, next to raw clients that put the same
//     frames on the wire over connections of their own.
//   - One session driven from 8 threads at once, each on its own channel with values
//     of its own: throughput and crossed replies (target: none).
#pragma once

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

inline void RunSessionBenches(const SessionDriver& driver, int scale) {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int rounds = 3;
  const std::chrono::milliseconds span(500 * scale);
  std::printf("%d cores; every figure is the median of %d rounds of %lld ms, N and one alone in turns\n", cores,
              rounds, static_cast<long long>(span.count()));
  std::printf("4. N sessions on N threads, each on a mainframe of its own: set+get pairs\n");
  PrintScaling("raw frame clients (the machine's own ceiling)", cores, rounds, span, RawCardWorker);
  PrintScaling(driver.name, cores, rounds, span, driver.operations);
  std::printf("   sessions opened and closed (Initialize + Close)\n");
  PrintScaling("raw clients' sessions (the same frames, connection and all)", cores, rounds, span,
               RawSessionWorker);
  PrintScaling(driver.name, cores, rounds, span, driver.sessions);
  std::printf("5. one session driven from %d threads at once\n", kSharedSessionThreads);
  driver.withSharedSession([&](const SetGet& setGet) {
    PrintSharedSession(driver.name, kSharedSessionThreads, span * rounds, setGet);
  });
}

}  // namespace bench
