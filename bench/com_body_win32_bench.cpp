// com_body_win32_bench: what a COM method's entry body adds to a simulated call.
//
// get_Output of a simulated channel, made in one run through the COM interface of a
// driver object from the driver DLL (vtable call, entry body, adaptor, implementation
// layer) and directly on an implementation layer of its own, bare and with the lookup of
// the channel by name that every channel adaptor makes. Tracing is off. The target is
// that the COM path adds under 1 microsecond.
// Usage: com_body_win32_bench [--connections] [calls]   (--connections prints the
// connections it would open: none, every session here is simulated)
#include <cstdio>

#include "bench/bench_card.h"
#include "bench/bench_driver_win32.h"
#include "bench/bench_layer.h"
#include "bench/bench_measure.h"
#include "bench/bench_ports.h"

namespace {

constexpr int kRepeats = 7;

void Run(int calls) {
  bench::LayerSession layer("", bench::kSimulatedOptions);
  LibRTDSimulatorChannel& direct = layer.Channel(1);
  bench::ComSession com("", bench::kSimulatedOptions);
  ComPtr<IQORBRTDSimulatorChannel> channel = com.Channel(L"CH1");

  const double layerNs = bench::BestNanosecondsPerCall(calls, kRepeats, [&](int) {
    double value = 0.0;
    direct.get_Output(&value);
  });
  const double lookupNs = bench::BestNanosecondsPerCall(calls, kRepeats, [&](int) {
    double value = 0.0;
    layer.Channel(1).get_Output(&value);
  });
  const double comNs = bench::BestNanosecondsPerCall(calls, kRepeats, [&](int) {
    double value = 0.0;
    channel->get_Output(&value);
  });

  std::printf("simulated get_Output, best of %d runs of %d calls, tracing off\n", kRepeats, calls);
  std::printf("  implementation layer directly: %8.0f ns/op\n", layerNs);
  std::printf("  the same with its channel found by name, as each channel method does:\n");
  std::printf("                                 %8.0f ns/op\n", lookupNs);
  std::printf("  through the COM interface:     %8.0f ns/op  (the entry body and adaptor add %.0f ns;"
              " target < 1000: %s)\n",
              comNs, comNs - layerNs, bench::Verdict(comNs - layerNs < 1000));
}

// Every session here is simulated.
long long Connections(int) { return 0; }

void RunInApartment(int calls) {
  bench::ComApartment apartment;
  bench::LayerCall([&] { Run(calls); });
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunBenchmark(argc, argv, {"com_body_win32_bench", 20000, 10, Connections, RunInApartment});
}
