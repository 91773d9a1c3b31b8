// impl_bench: how close the implementation layer (the native core under the COM and C
// layers) comes to the wire.
//
// 1. A card operation (CH1's output set and read back) through the layer against the
//    card emulator, next to a raw frame client sending the same frames over its own
//    connection, taken in turns; target: <= 1.10 x the raw time (median ratio).
// 2. Operations in simulation (no I/O: template, cache, log and lock) against one raw
//    round trip; target: <= 0.05 x.
// 3. Initialize and Close of a layer session on the emulator against one raw round
//    trip; target: <= 10 x.
// Usage: impl_bench [--connections] [scale]   (calls per round grow with scale; default 1;
// --connections prints the connections it would open)
#include <cstdio>
#include <string>

#include "bench/bench_card.h"
#include "bench/bench_layer.h"
#include "bench/bench_measure.h"
#include "bench/bench_ports.h"

namespace {

constexpr int kRounds = 9;

int SessionsPerRound(int scale) { return 10 * scale; }

// The raw client's connection and the layer session of measurement 1, then every
// session of measurement 3: the raw client's and the layer's.
long long Connections(int scale) { return 2 + 2 * bench::CallsOfTurns(SessionsPerRound(scale), kRounds); }

void Run(int scale) {
  bench::EmulatedCard card;
  bench::RawCard raw(card);
  const std::string resource = card.Resource();
  {
    bench::LayerSession layer(resource, bench::kCardOptions);
    const int pairs = 200 * scale;
    std::printf("1. card operation: CH1's output set and read back (2 round trips), emulator at %s\n"
                "   %d per round, %d rounds in turns, medians\n",
                card.mainframe->Address().c_str(), pairs, kRounds);
    bench::PrintTurns(bench::TakeTurns({{"raw frame client", [&](int i) { raw.Pair(i); }},
                                        {"implementation layer", [&](int i) { layer.SetGet(1, bench::OhmsFor(i)); }}},
                                       pairs, kRounds),
                      1.10);
  }

  bench::LayerSession sim("", bench::kSimulatedOptions);
  LibRTDSimulatorChannel& channel = sim.Channel(1);
  const int trips = 50 * scale;
  const int weight = 100;
  std::printf("2. simulated operations against one raw round trip\n"
              "   %d round trips and %d calls of each per round, %d rounds in turns, medians\n",
              trips, trips * weight, kRounds);
  bench::PrintTurns(bench::TakeTurns({{"raw round trip (output set)", [&](int i) { raw.Put(1, bench::OhmsFor(i)); }},
                                      {"put_Output", [&](int i) { channel.put_Output(i); }, weight},
                                      {"get_Output",
                                       [&](int) {
                                         double back = 0.0;
                                         channel.get_Output(&back);
                                       },
                                       weight},
                                      {"put_Mode", [&](int i) { sim.Driver().put_Mode(1000 + i % 7); }, weight}},
                                     trips, kRounds),
                    0.05);

  const int sessions = SessionsPerRound(scale);
  std::printf("3. a session on the emulator opened and closed, against one raw round trip\n"
              "   %d sessions per round, %d rounds in turns, medians\n",
              sessions, kRounds);
  const auto figures = bench::TakeTurns(
      {{"raw round trip (output set)", [&](int i) { raw.Put(1, bench::OhmsFor(i)); }, 10},
       {"raw client's session", [&](int) { bench::RawSession(card); }, 1, false},
       {"Initialize + Close", [&](int) { bench::LayerSession session(resource, bench::kCardOptions); }}},
      sessions, kRounds);
  bench::PrintTurns(figures, 10.0);
  bench::PrintRatio(figures, 2, 1);
}

void RunLayer(int scale) {
  bench::LayerCall([&] { Run(scale); });
}

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmark(argc, argv, {"impl_bench", 1, 1, Connections, RunLayer}); }
