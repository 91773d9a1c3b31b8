// impl_bench: how close the implementation layer comes to the wire.
//
// 1. A channel setter and getter (put_Output, get_Output) per second through the
//    implementation layer against the card emulator, next to a raw frame client that
//    sends the same bytes over its own connection; target: layer >= 0.9 x raw.
// 2. The cost of one operation in simulation (no I/O: template, cache, log and lock).
//
// Each measurement runs for a fixed number of rounds, best of several, and the whole
// program ends within a few seconds. Usage: impl_bench [rounds]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "access/qorb_exception.h"
#include "instrument/imp_rtd_simulator.h"
#include "instrument/lib_rtd_simulator_channel.h"
#include "instrument/lib_rtd_simulator_channels.h"
#include "tests/emulator/card_emulator.h"
#include "tests/emulator/emu_body.h"
#include "tests/emulator/raw_client.h"
#include "tests/emulator/rtd_card_model.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kSlot = 1;
constexpr std::uint32_t kOpPutOutput = 0x000B0100;
constexpr std::uint32_t kOpGetOutput = 0x000B0101;
constexpr int kRepeats = 5;

// Pairs (one set and one get) per second of the best of kRepeats runs.
double PairsPerSecond(int pairs, const std::function<void(int)>& pair) {
  double best = 0.0;
  for (int repeat = 0; repeat < kRepeats; ++repeat) {
    const auto start = Clock::now();
    for (int i = 0; i < pairs; ++i) pair(i);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    best = std::max(best, pairs / seconds);
  }
  return best;
}

double NanosecondsPerCall(int calls, const std::function<void(int)>& call) {
  double best = 1e300;
  for (int repeat = 0; repeat < kRepeats; ++repeat) {
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) call(i);
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    best = std::min(best, ns / calls);
  }
  return best;
}

std::vector<std::uint8_t> SetBody(double ohms) {
  return emu::BodyWriter().I32(1).Double(ohms).Take();
}

int Run(int pairs) {
  auto mainframe = emu::CardEmulator::OnRandomLoopback();
  mainframe->Insert(kSlot, std::make_shared<emu::RtdCardModel>());
  const std::string resource = "TCPIP0::" + mainframe->Address() + "::INSTR";

  std::unique_ptr<LibRTDSimulator> driver(CreateImpRTDSimulator());
  driver->Initialize(resource, false, false, "DriverSetup=slots=(1)");
  LibRTDSimulatorChannel& channel = *driver->channels->Item.Get("CH1");

  emu::RawClient raw(mainframe->Address(), emu::kMainframePort);
  raw.Call(kSlot, 0x7FFF0001);  // the open request a session starts with

  const auto layerPair = [&](int i) {
    channel.put_Output(100.0 + (i % 100));
    double back = 0.0;
    channel.get_Output(&back);
  };
  const auto rawPair = [&](int i) {
    raw.Call(kSlot, kOpPutOutput, SetBody(100.0 + (i % 100)));
    raw.Call(kSlot, kOpGetOutput, emu::BodyWriter().I32(1).Take());
  };
  // Alternate so that both see the same machine load.
  layerPair(0);
  rawPair(0);
  const double layerRate = PairsPerSecond(pairs, layerPair);
  const double rawRate = PairsPerSecond(pairs, rawPair);
  driver->Close();

  std::printf("emulator at %s, %d set+get pairs per run, best of %d\n", mainframe->Address().c_str(), pairs,
              kRepeats);
  std::printf("  implementation layer: %10.0f pairs/s\n", layerRate);
  std::printf("  raw frame client:     %10.0f pairs/s\n", rawRate);
  const double ratio = layerRate / rawRate;
  std::printf("  ratio layer/raw:      %10.2f  (target >= 0.90: %s)\n", ratio, ratio >= 0.9 ? "met" : "NOT met");

  std::unique_ptr<LibRTDSimulator> simulated(CreateImpRTDSimulator());
  simulated->Initialize("", false, false, "Simulate=True, DriverSetup=slots=(1=rtd)");
  LibRTDSimulatorChannel& simChannel = *simulated->channels->Item.Get("CH1");
  const int calls = pairs * 20;
  const double putNs = NanosecondsPerCall(calls, [&](int i) { simChannel.put_Output(i); });
  const double getNs = NanosecondsPerCall(calls, [&](int) {
    double back = 0.0;
    simChannel.get_Output(&back);
  });
  const double modeNs = NanosecondsPerCall(calls, [&](int i) { simulated->put_Mode(1000 + i % 7); });
  simulated->Close();
  std::printf("simulation, %d calls per run, best of %d\n", calls, kRepeats);
  std::printf("  put_Output: %8.0f ns/op\n  get_Output: %8.0f ns/op\n  put_Mode:   %8.0f ns/op\n", putNs, getNs,
              modeNs);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
  try {
    return Run(pairs);
  } catch (const QORBException& failure) {
    std::fprintf(stderr, "impl_bench: driver error 0x%08X %s\n", static_cast<unsigned>(failure.code),
                 failure.message.c_str());
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "impl_bench: %s\n", failure.what());
  }
  return 1;
}
