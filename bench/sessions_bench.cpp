// sessions_bench: many sessions of the implementation layer on many threads, and one
// session from many threads (see bench_sessions.h for what is measured).
// Usage: sessions_bench [--connections] [scale]   (each measurement lasts longer with scale;
// default 1; --connections prints the connections it would open)
#include <functional>
#include <memory>

#include "bench/bench_layer.h"
#include "bench/bench_ports.h"
#include "bench/bench_sessions.h"

namespace {

struct Rig {
  bench::EmulatedCard card;
  bench::LayerSession session{card.Resource(), bench::kCardOptions};
};

bench::SessionDriver LayerDriver() {
  return {"implementation layer sessions",
          [](int) -> bench::Call {
            auto rig = std::make_shared<Rig>();
            return [rig](int call) { rig->session.SetGet(1, bench::OhmsFor(call)); };
          },
          [](int) -> bench::Call {
            auto card = std::make_shared<bench::EmulatedCard>();
            return [card](int) { bench::LayerSession session(card->Resource(), bench::kCardOptions); };
          },
          [](const std::function<void(const bench::SetGet&)>& run) {
            Rig rig;
            // Every channel is made before the threads start, as a client's first use does.
            for (int channel = 1; channel <= bench::kSharedSessionThreads; ++channel) rig.session.Channel(channel);
            run([&](int channel, double value) { return rig.session.SetGet(channel, value); });
          }};
}

long long Connections(int scale) { return bench::PlanSessions(scale).Connections(); }

void Run(int scale) { bench::RunSessionBenches(LayerDriver(), bench::PlanSessions(scale)); }

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmark(argc, argv, {"sessions_bench", 1, 1, Connections, Run}); }
