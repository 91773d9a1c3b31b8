// trace_win32_bench: what the method trace adds to a simulated call.
//
// One get_Output of a simulated channel through the implementation layer, made three
// ways: bare; wrapped as a COM method body wraps it (its trace parameter record and method
// trace) with tracing off; and with tracing on into a file. The target is that tracing off
// adds under 5% to a simulated COM call; the bare layer call here is only the innermost
// part of one, so the added nanoseconds are what to compare. Usage: trace_win32_bench [calls]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "access/qorb_exception.h"
#include "framework/method_trace.h"
#include "framework/trace_parameter.h"
#include "framework/trace_writer.h"
#include "instrument/imp_rtd_simulator.h"
#include "instrument/lib_rtd_simulator_channel.h"
#include "instrument/lib_rtd_simulator_channels.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRepeats = 7;

double NanosecondsPerCall(int calls, const std::function<void(int)>& call) {
  double best = 1e300;
  for (int repeat = 0; repeat < kRepeats; ++repeat) {
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) call(i);
    best = std::min(best, std::chrono::duration<double, std::nano>(Clock::now() - start).count() / calls);
  }
  return best;
}

int Run(int calls) {
  std::unique_ptr<LibRTDSimulator> simulated(CreateImpRTDSimulator());
  simulated->Initialize("", false, false, "Simulate=True, DriverSetup=slots=(1=rtd)");
  LibRTDSimulatorChannel& channel = *simulated->channels->Item.Get("CH1");

  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring file = std::wstring(temp) + L"qorb_trace_bench.xml";
  CTraceWriter writer;
  writer.SetTraceName(std::string(file.begin(), file.end()));
  writer.SetTraceSaveInterval(60);  // the file cache holds the text, as between saves

  const auto bare = [&](int) {
    double value = 0.0;
    channel.get_Output(&value);
  };
  const auto wrapped = [&](int) {
    double value = 0.0;
    HRESULT hr = S_OK;
    CMethodTrace trace(&writer, "IQORBRTDSimulatorChannel", "get_Output", &hr,
                       {new CTraceParameter("val", &value), nullptr});
    channel.get_Output(&value);
  };
  bare(0);
  wrapped(0);
  const double bareNs = NanosecondsPerCall(calls, bare);
  const double offNs = NanosecondsPerCall(calls, wrapped);
  writer.Open();
  const double onNs = NanosecondsPerCall(calls / 10, wrapped);
  writer.Close();
  DeleteFileW(file.c_str());
  simulated->Close();

  std::printf("simulated get_Output through the implementation layer, best of %d runs\n", kRepeats);
  std::printf("  bare call:             %8.0f ns/op\n", bareNs);
  std::printf("  untraced (trace off):  %8.0f ns/op  (the trace adds %.0f ns)\n", offNs, offNs - bareNs);
  std::printf("  traced into a file:    %8.0f ns/op\n", onNs);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::max(10, std::atoi(argv[1])) : 20000;
  try {
    return Run(calls);
  } catch (const QORBException& failure) {
    std::fprintf(stderr, "trace_bench: driver error 0x%08X %s\n", static_cast<unsigned>(failure.code),
                 failure.message.c_str());
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "trace_bench: %s\n", failure.what());
  }
  return 1;
}
