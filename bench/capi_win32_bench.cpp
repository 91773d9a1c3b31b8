// capi_win32_bench: what the driver adds to the card's round trip, through its C exports
// and its COM interfaces, against the card emulator and a raw frame client on it.
//
// 1. A card operation (CH1's output set and read back) through the C exports and through
//    IQORBRTDSimulatorChannel of a driver object, next to the raw frame client sending
//    the same frames over its own connection; target: <= 1.10 x the raw time.
// 2. Simulated operations through the C exports (no I/O), each against one raw round
//    trip; target: <= 0.05 x.
// 3. Initialize and Close of a C session and of a COM session on the emulator, against
//    one raw round trip, with no configuration store and then with one; target: <= 10 x.
// Every part takes its paths in turns and prints median times and median ratios.
// Usage: capi_win32_bench [--connections] [scale]   (calls per round grow with scale;
// default 1; --connections prints the connections it would open)
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_card.h"
#include "bench/bench_driver_win32.h"
#include "bench/bench_measure.h"
#include "bench/bench_ports.h"
#include "bench/bench_store_win32.h"

namespace {

constexpr int kRounds = 9;
constexpr int kSessionRounds = 5;

// A round trip is far quicker than a session: measurement 3 makes 10 for each session.
int SessionsPerRound(int scale) { return 5 * scale; }

// Measurements 1 and 2: the raw clients' connections and the C and COM sessions of 1;
// measurement 3: its raw client, and every session of its five session paths (the raw
// client's, C and COM, then C and COM with a store).
long long Connections(int scale) {
  return 3 + 1 + 1 + 5 * bench::CallsOfTurns(SessionsPerRound(scale), kSessionRounds);
}

void CardOperation(int scale) {
  bench::EmulatedCard card;
  bench::RawCard raw(card);
  bench::CSession c(card.Resource(), bench::kCardOptions);
  bench::ComSession com(card.Resource(), bench::kCardOptions);
  ComPtr<IQORBRTDSimulatorChannel> channel = com.Channel(L"CH1");
  const int pairs = 100 * scale;
  const auto figures = bench::TakeTurns(
      {{"raw frame client", [&](int i) { raw.Pair(i); }},
       {"C exports (attributes)",
        [&](int i) {
          c.Put("CH1", bench::OhmsFor(i));
          c.Get("CH1");
        }},
       {"COM IQORBRTDSimulatorChannel",
        [&](int i) {
          double back = 0;
          bench::CheckCom(channel->put_Output(bench::OhmsFor(i)), "put_Output");
          bench::CheckCom(channel->get_Output(&back), "get_Output");
        }}},
      pairs, kRounds);
  std::printf("1. card operation: CH1's output set and read back (2 round trips), emulator at %s\n"
              "   %d per round, %d rounds in turns, medians\n",
              card.mainframe->Address().c_str(), pairs, kRounds);
  bench::PrintTurns(figures, 1.10);
}

void SimulatedOperations(int scale) {
  bench::EmulatedCard card;
  bench::RawCard raw(card);
  bench::CSession sim("", bench::kSimulatedOptions);
  const ViSession vi = sim.Vi();
  ViChar channelName[] = "CH1";
  // The quick paths make 100 calls for each raw round trip, so that both take a while.
  const int weight = 100;
  const int trips = 20 * scale;
  const auto figures = bench::TakeTurns(
      {{"raw round trip (output set)", [&](int i) { raw.Put(1, bench::OhmsFor(i)); }},
       {"SetAttributeViReal64 CH1 output", [&](int i) { sim.Put("CH1", bench::OhmsFor(i)); }, weight},
       {"GetAttributeViReal64 CH1 output", [&](int) { sim.Get("CH1"); }, weight},
       {"ConfigureTemperature CH1",
        [&](int i) {
          bench::CheckC(vi, QORBRTDSimulator_ConfigureTemperature(vi, channelName, 1000 + i % 9, 1000 + i % 3));
        },
        weight},
       {"SetRawDac CH1",
        [&](int i) { bench::CheckC(vi, QORBRTDSimulator_SetRawDac(vi, channelName, i % 4096)); }, weight},
       {"GetRawDac CH1",
        [&](int) {
          ViInt32 dac = 0;
          bench::CheckC(vi, QORBRTDSimulator_GetRawDac(vi, channelName, &dac));
        },
        weight},
       {"GetAttributeViBoolean cache flag",
        [&](int) {
          ViBoolean flag = VI_FALSE;
          bench::CheckC(vi, QORBRTDSimulator_GetAttributeViBoolean(vi, const_cast<ViChar*>(""), IVI_ATTR_CACHE,
                                                                  &flag));
        },
        weight}},
      trips, kRounds);
  std::printf("2. simulated operations through the C exports against one raw round trip\n"
              "   %d round trips and %d calls of each per round, %d rounds in turns, medians\n",
              trips, trips * weight, kRounds);
  bench::PrintTurns(figures, 0.05);
}

void InitializeAndClose(int scale) {
  bench::EmulatedCard card;
  bench::RawCard raw(card);
  const std::string resource = card.Resource();
  const int sessions = SessionsPerRound(scale);
  const int rounds = kSessionRounds;
  const auto figures = bench::TakeTurns(
      {{"raw round trip (output set)", [&](int i) { raw.Put(1, bench::OhmsFor(i)); }, 10},
       {"raw client's session", [&](int) { bench::RawSession(card); }, 1, false},
       {"C InitWithOptions + close", [&](int) { bench::CSession session(resource, bench::kCardOptions); }},
       {"COM Initialize + Close", [&](int) { bench::ComSession session(resource, bench::kCardOptions); }}},
      sessions, rounds);
  std::printf("3. a session on the emulator opened and closed, against one raw round trip\n"
              "   %d sessions of each per round, %d rounds in turns, medians\n",
              sessions, rounds);
  bench::PrintTurns(figures, 10.0);
  bench::PrintRatio(figures, 2, 1);
  bench::PrintRatio(figures, 3, 1);

  bench::ConfigStoreRegistration store;
  std::printf("   the same with a configuration store (the stand-in, a store file with the driver's module)\n");
  bench::PrintTurns(
      bench::TakeTurns(
          {{"raw round trip (output set)", [&](int i) { raw.Put(1, bench::OhmsFor(i)); }, 10},
           {"C InitWithOptions + close", [&](int) { bench::CSession session(resource, bench::kCardOptions); }},
           {"COM Initialize + Close", [&](int) { bench::ComSession session(resource, bench::kCardOptions); }}},
          sessions, rounds),
      10.0);
}

void Run(int scale) {
  bench::ComApartment com;
  if (!com.Ok()) throw std::runtime_error("COM did not start");
  bench::DriverClassRegistration registration;
  CardOperation(scale);
  SimulatedOperations(scale);
  InitializeAndClose(scale);
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunBenchmark(argc, argv, {"capi_win32_bench", 1, 1, Connections, Run});
}
