// capi_win32_bench: what the C function library adds on the way to the card.
//
// 1. A card operation through the C exports (selector, session bridge, COM entry body,
//    adaptor, implementation layer, transport) against the card emulator, next to a
//    raw frame client sending the same bytes over its own connection: a channel's
//    output set and read back per pair; target: export time <= 1.10 x raw time.
// 2. Simulated attribute reads through the exports (no I/O): a channel attribute and a
//    driver-wide one; target: under 5 microseconds each.
//
// The driver class comes from the DLL's own class object, registered for this
// process. Runs under Wine in a few seconds. Usage: capi_win32_bench [pairs]
#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "qorb_rtd_simulator.h"

#include "capi/QORBRTDSimulator.h"
#include "tests/emulator/card_emulator.h"
#include "tests/emulator/emu_body.h"
#include "tests/emulator/raw_client.h"
#include "tests/emulator/rtd_card_model.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kSlot = 1;
constexpr std::uint32_t kOpPutOutput = 0x000B0100;
constexpr std::uint32_t kOpGetOutput = 0x000B0101;
constexpr int kRepeats = 10;

// Best of runs of count calls, in nanoseconds per call.
double NanosecondsPerCall(int count, int runs, const std::function<void(int)>& call) {
  double best = 1e300;
  for (int repeat = 0; repeat < runs; ++repeat) {
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) call(i);
    best = std::min(best, std::chrono::duration<double, std::nano>(Clock::now() - start).count() / count);
  }
  return best;
}

bool RegisterDriverClass(DWORD* cookie) {
  using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  auto get = reinterpret_cast<GetClassObject>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"QORBRTDSimulator.dll"), "DllGetClassObject")));
  IClassFactory* factory = nullptr;
  if (get == nullptr || FAILED(get(CLSID_QORBRTDSimulator, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) {
    return false;
  }
  HRESULT hr = CoRegisterClassObject(CLSID_QORBRTDSimulator, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, cookie);
  factory->Release();
  return SUCCEEDED(hr);
}

ViSession Open(const std::string& resource, const char* options) {
  ViSession vi = VI_NULL;
  ViStatus status = QORBRTDSimulator_InitWithOptions(const_cast<char*>(resource.c_str()), VI_FALSE, VI_FALSE,
                                                     options, &vi);
  if (status != VI_SUCCESS) {
    ViChar text[512] = "";
    ViStatus code = 0;
    QORBRTDSimulator_GetError(VI_NULL, &code, sizeof text, text);
    std::fprintf(stderr, "capi_win32_bench: init failed 0x%08lX %s\n", static_cast<unsigned long>(status), text);
    std::exit(1);
  }
  return vi;
}

void CardRoundTrips(int pairs) {
  auto mainframe = emu::CardEmulator::OnRandomLoopback();
  mainframe->Insert(kSlot, std::make_shared<emu::RtdCardModel>());
  ViSession vi = Open("TCPIP0::" + mainframe->Address() + "::INSTR", "DriverSetup=slots=(1)");
  emu::RawClient raw(mainframe->Address(), emu::kMainframePort);
  raw.Call(kSlot, 0x7FFF0001);  // the open request a session starts with

  const auto exportPair = [&](int i) {
    ViReal64 back = 0;
    QORBRTDSimulator_SetAttributeViReal64(vi, "CH1", QORBRTDSIMULATOR_ATTR_OUTPUT, 100.0 + i % 100);
    QORBRTDSimulator_GetAttributeViReal64(vi, "CH1", QORBRTDSIMULATOR_ATTR_OUTPUT, &back);
  };
  const auto rawPair = [&](int i) {
    raw.Call(kSlot, kOpPutOutput, emu::BodyWriter().I32(1).Double(100.0 + i % 100).Take());
    raw.Call(kSlot, kOpGetOutput, emu::BodyWriter().I32(1).Take());
  };
  exportPair(0);  // first calls make the channel objects
  rawPair(0);
  // Taken in turns, so that both see the same load of the machine.
  double exportNs = 1e300;
  double rawNs = 1e300;
  for (int repeat = 0; repeat < kRepeats; ++repeat) {
    exportNs = std::min(exportNs, NanosecondsPerCall(pairs, 1, exportPair));
    rawNs = std::min(rawNs, NanosecondsPerCall(pairs, 1, rawPair));
  }
  QORBRTDSimulator_close(vi);

  std::printf("emulator at %s, %d set+get pairs of CH1's output per run, best of %d\n", mainframe->Address().c_str(),
              pairs, kRepeats);
  std::printf("  C exports:        %9.1f us per pair\n", exportNs / 1000);
  std::printf("  raw frame client: %9.1f us per pair\n", rawNs / 1000);
  const double ratio = exportNs / rawNs;
  std::printf("  ratio export/raw: %9.2f  (target <= 1.10: %s)\n", ratio, ratio <= 1.10 ? "met" : "NOT met");
}

void SimulatedReads(int calls) {
  ViSession vi = Open("TCPIP0::simulated::INSTR", "Simulate=True, DriverSetup=slots=(1=rtd)");
  QORBRTDSimulator_SetAttributeViReal64(vi, "CH1", QORBRTDSIMULATOR_ATTR_OUTPUT, 110.0);
  const double channelNs = NanosecondsPerCall(calls, kRepeats, [&](int) {
    ViReal64 value = 0;
    QORBRTDSimulator_GetAttributeViReal64(vi, "CH1", QORBRTDSIMULATOR_ATTR_OUTPUT, &value);
  });
  const double driverNs = NanosecondsPerCall(calls, kRepeats, [&](int) {
    ViBoolean value = VI_FALSE;
    QORBRTDSimulator_GetAttributeViBoolean(vi, "", IVI_ATTR_CACHE, &value);
  });
  QORBRTDSimulator_close(vi);
  std::printf("simulation, %d attribute reads per run, best of %d\n", calls, kRepeats);
  std::printf("  CH1 output:       %9.2f us  (target < 5: %s)\n", channelNs / 1000, channelNs < 5000 ? "met" : "NOT met");
  std::printf("  cache flag:       %9.2f us  (target < 5: %s)\n", driverNs / 1000, driverNs < 5000 ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
  DWORD cookie = 0;
  if (!RegisterDriverClass(&cookie)) {
    std::fprintf(stderr, "capi_win32_bench: QORBRTDSimulator.dll has no driver class to create\n");
    return 1;
  }
  try {
    CardRoundTrips(pairs);
    SimulatedReads(pairs * 20);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "capi_win32_bench: %s\n", failure.what());
    return 1;
  }
  CoRevokeClassObject(cookie);
  CoUninitialize();
  return 0;
}
