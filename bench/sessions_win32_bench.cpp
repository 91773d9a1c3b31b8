// sessions_win32_bench: many C sessions of the driver DLL on many threads, and one C
// session from many threads, under Wine (see bench_sessions.h for what is measured).
// Each thread's first C call starts COM on it, as in a client.
// Usage: sessions_win32_bench [--connections] [scale]   (each measurement lasts longer with
// scale; default 1; --connections prints the connections it would open)
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/bench_driver_win32.h"
#include "bench/bench_ports.h"
#include "bench/bench_sessions.h"

namespace {

// "CHn"
std::string ChannelName(int number) { return "CH" + std::to_string(number); }

struct Rig {
  bench::EmulatedCard card;
  bench::CSession session{card.Resource(), bench::kCardOptions};
  double SetGet(int channel, double ohms) {
    const std::string name = ChannelName(channel);
    session.Put(name.c_str(), ohms);
    return session.Get(name.c_str());
  }
};

bench::SessionDriver ExportsDriver() {
  return {"C export sessions",
          [](int) -> bench::Call {
            auto rig = std::make_shared<Rig>();
            return [rig](int call) { rig->SetGet(1, bench::OhmsFor(call)); };
          },
          [](int) -> bench::Call {
            auto card = std::make_shared<bench::EmulatedCard>();
            return [card](int) { bench::CSession session(card->Resource(), bench::kCardOptions); };
          },
          [](const std::function<void(const bench::SetGet&)>& run) {
            Rig rig;
            run([&](int channel, double value) { return rig.SetGet(channel, value); });
          }};
}

long long Connections(int scale) { return bench::PlanSessions(scale).Connections(); }

void Run(int scale) {
  bench::ComApartment com;
  if (!com.Ok()) throw std::runtime_error("COM did not start");
  bench::DriverClassRegistration registration;
  bench::RunSessionBenches(ExportsDriver(), bench::PlanSessions(scale));
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunBenchmark(argc, argv, {"sessions_win32_bench", 1, 1, Connections, Run});
}
