// The local ports a benchmark uses up, and the main function of every benchmark that
// opens connections.
//
// Every connection the driver opens is bound to a local port of the system's dynamic
// range before it connects, and after Close that port stays in TIME_WAIT for a minute
// (Linux, and Wine on it: 60 s; 28,232 ports by default); each connection of the raw
// clients holds one too. A benchmark that opened sessions for as long as a time span
// allowed would run the machine out of ports, and the next bind (the driver's, or the
// emulator's listen on port 0) would fail with "Address already in use". So a benchmark
// opens a count of connections fixed by its plan, counts the connections it really
// opens, and answers --connections with its plan, which tools/bench.sh reads to wait,
// before it runs the benchmark, until that many ports are free.
#pragma once

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>

namespace bench {

inline std::atomic<long long>& ConnectionsOpened() {
  static std::atomic<long long> count{0};
  return count;
}

// Called by every helper that opens a connection, before it connects (a refused attempt
// is counted too: the plan is an upper bound).
inline void CountConnection() { ++ConnectionsOpened(); }

struct Benchmark {
  const char* name;
  int defaultArgument;  // a scale, or a count of calls: what the program's argument means
  int leastArgument;
  // The connections a run with this argument opens at most.
  std::function<long long(int argument)> connections;
  std::function<void(int argument)> run;
};

// main of a benchmark: "name [--connections] [argument]". With --connections it prints
// its plan for that argument and runs nothing. Otherwise it runs and prints the count of
// connections it opened beside its plan; a count above the plan fails the run, since the
// budget tools/bench.sh kept would not have held.
inline int RunBenchmark(int argc, char** argv, const Benchmark& benchmark) {
  const bool planOnly = argc > 1 && std::strcmp(argv[1], "--connections") == 0;
  const int position = planOnly ? 2 : 1;
  int argument = argc > position ? std::atoi(argv[position]) : benchmark.defaultArgument;
  if (argument < benchmark.leastArgument) argument = benchmark.leastArgument;
  const long long planned = benchmark.connections(argument);
  if (planOnly) {
    std::printf("%lld\n", planned);
    return 0;
  }
  int status = 1;
  try {
    benchmark.run(argument);
    status = 0;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s: %s\n", benchmark.name, failure.what());
  } catch (...) {
    std::fprintf(stderr, "%s: stopped by an unknown exception\n", benchmark.name);
  }
  const long long opened = ConnectionsOpened();
  std::printf("connections opened: %lld (planned at most %lld)\n", opened, planned);
  if (opened > planned) {
    std::fprintf(stderr, "%s: opened more connections than its plan says\n", benchmark.name);
    status = 1;
  }
  std::fflush(stdout);
  return status;
}

}  // namespace bench
