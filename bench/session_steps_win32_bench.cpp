// session_steps_win32_bench: where the time of a session's Initialize and Close goes, under
// Wine.
//
// 1. Whole sessions on the emulator, in turns: the raw client's session (the frames of a
//    driver session: connection, card open, channel count, the two identity reads, the two
//    closing requests; the reference of capi_win32_bench), the implementation layer alone,
//    COM Initialize + Close on one driver object, the same with the object made and
//    released each time, and the C InitWithOptions + close. Target: C and COM <= 1.15 x the
//    raw client's session.
// 2. Steps that open no connection, each timed alone: the driver object made through its
//    class object and through CoCreateInstance (as the C layer makes it), the configuration
//    store looked for with none registered (as Initialize does it, and as every server
//    context answers it), the store opened and read with one registered for this process,
//    the trace-listener classes, and a driver registered in and revoked from the global
//    interface table (as C init and close do).
//
// Paths are taken in turns, round after round, and medians are printed. Part 1 opens
// 5 paths x (1 + 6 sessions x 7 rounds) = 215 connections whatever the scale, so that a run
// leaves few local ports in TIME_WAIT; the scale lengthens part 2 alone.
// Usage: session_steps_win32_bench [scale]   (calls per round of part 2 grow with scale; default 1)
#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_card.h"
#include "bench/bench_driver_win32.h"
#include "bench/bench_measure.h"
#include "bench/bench_ports.h"
#include "bench/bench_store_win32.h"
#include "framework/config_store_access.h"
#include "framework/listener_class_cache.h"
#include "instrument/imp_rtd_simulator.h"
#include "instrument/lib_rtd_simulator.h"
#include "tests/emulator/mainframe_module.h"

namespace {

constexpr int kRounds = 7;
constexpr int kSessions = 6;
constexpr int kSessionPaths = 5;
constexpr CLSID kStoreClass = {0xEBC90D48, 0x10D2, 0x4E40, {0xAE, 0x35, 0xC9, 0x93, 0xE1, 0x27, 0xB8, 0x15}};

// The implementation layer's own session, as the driver's open and close hooks run it.
void ImplementationSession(const std::string& resource) {
  bench::CountConnection();
  std::unique_ptr<LibRTDSimulator> root(CreateImpRTDSimulator());
  root->Initialize(resource, false, false, "Simulate=False,QueryInstrStatus=False, DriverSetup = slots=(1)");
  root->Close();
}

void WholeSessions() {
  bench::EmulatedCard card;
  const std::string resource = card.Resource();
  ComPtr<IQORBRTDSimulator> kept;
  bench::CheckCom(bench::DriverFactory()->CreateInstance(nullptr, __uuidof(IQORBRTDSimulator), kept.OutVoid()),
                  "CreateInstance");
  const ComBstr resourceText = ComBstr::FromNarrow(resource, CP_ACP);
  const ComBstr options = ComBstr::FromNarrow(bench::kCardOptions, CP_ACP);
  const auto figures = bench::TakeTurns(
      {{"raw client's session", [&](int) { bench::RawSession(card); }},
       {"implementation layer alone", [&](int) { ImplementationSession(resource); }, 1, false},
       {"COM Initialize + Close",
        [&](int) {
          bench::CountConnection();
          bench::CheckCom(kept->Initialize(resourceText.Get(), VARIANT_FALSE, VARIANT_FALSE, options.Get()),
                          "Initialize");
          bench::CheckCom(kept->Close(), "Close");
        }},
       {"COM object + Initialize + Close", [&](int) { bench::ComSession session(resource, bench::kCardOptions); }},
       {"C InitWithOptions + close", [&](int) { bench::CSession session(resource, bench::kCardOptions); }}},
      kSessions, kRounds);
  std::printf("1. a session on the emulator opened and closed, against the raw client's session\n"
              "   %d sessions of each per round, %d rounds in turns, medians\n",
              kSessions, kRounds);
  bench::PrintTurns(figures, 1.15);
}

void OpenStore() {
  ComPtr<IDispatch> store;
  config_store_access::OpenConfigStore(&store);
}

void AskForStoreClass(DWORD context) {
  ComPtr<IUnknown> object;
  CoCreateInstance(kStoreClass, nullptr, context, IID_IUnknown, object.OutVoid());
}

void PrintTimes(const std::vector<bench::PathFigures>& figures) {
  for (const bench::PathFigures& f : figures) std::printf("  %-66s %8.1f us\n", f.name.c_str(), f.nanoseconds / 1000);
}

void StepsWithoutConnection(int scale) {
  const int calls = 50 * scale;
  ComPtr<IGlobalInterfaceTable> table;
  bench::CheckCom(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_ALL, IID_IGlobalInterfaceTable,
                                   table.OutVoid()),
                  "the global interface table");
  ComPtr<IQORBRTDSimulator> driver;
  bench::CheckCom(bench::DriverFactory()->CreateInstance(nullptr, __uuidof(IQORBRTDSimulator), driver.OutVoid()),
                  "CreateInstance");
  std::vector<bench::Path> paths = {
      {"driver object made and released through its class object",
       [](int) {
         ComPtr<IUnknown> object;
         bench::CheckCom(bench::DriverFactory()->CreateInstance(nullptr, IID_IUnknown, object.OutVoid()),
                         "CreateInstance");
       }},
      {"driver object by CoCreateInstance (class object of the process)",
       [](int) {
         ComPtr<IUnknown> object;
         bench::CheckCom(
             CoCreateInstance(CLSID_QORBRTDSimulator, nullptr, CLSCTX_ALL, IID_IUnknown, object.OutVoid()),
             "CoCreateInstance");
       }},
      {"driver registered in and revoked from the interface table",
       [&](int) {
         DWORD cookie = 0;
         bench::CheckCom(table->RegisterInterfaceInGlobal(driver.Get(), IID_IUnknown, &cookie), "register");
         table->RevokeInterfaceFromGlobal(cookie);
       }},
      {"trace-listener classes (kept for the process)",
       [](int) {
         std::vector<CLSID> classes;
         ListenerClassCache::Instance().Classes(&classes);
       }},
      {"no store registered: the store looked for as Initialize does", [](int) { OpenStore(); }},
      {"no store registered: store class asked in every context",
       [](int) { AskForStoreClass(CLSCTX_ALL); }},
      {"no store registered: store class asked in-process only",
       [](int) { AskForStoreClass(CLSCTX_INPROC_SERVER); }}};
  const auto figures = bench::TakeTurns(paths, calls, kRounds);
  std::printf("2. steps without a connection, %d calls of each per round, %d rounds in turns, medians\n", calls,
              kRounds);
  PrintTimes(figures);
  bench::ConfigStoreRegistration store;
  PrintTimes(bench::TakeTurns({{"a store for this process: opened and read as Initialize does",
                                [](int) { OpenStore(); }}},
                              calls, kRounds));
}

long long Connections(int) { return kSessionPaths * bench::CallsOfTurns(kSessions, kRounds); }

void Run(int scale) {
  bench::ComApartment com;
  if (!com.Ok()) throw std::runtime_error("COM would not start");
  bench::DriverClassRegistration registration;
  WholeSessions();
  StepsWithoutConnection(scale);
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunBenchmark(argc, argv, {"session_steps_win32_bench", 1, 1, Connections, Run});
}
