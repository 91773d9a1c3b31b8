// trace_win32_bench: what the method trace adds to a simulated call.
//
// A simulated channel call (the preset mode of CH1, Simulate on) through the
// implementation layer, made three ways: bare; through the COM entry-body pattern every
// driver method runs (object lock, call context, checks, trace, adaptor) with tracing off;
// and the same with tracing on into a file. The trace's part with tracing off is the
// body's own trace step (entry_body::RunTraced) around the bare call, less the bare call.
// Target: tracing off adds at most 5% to the simulated COM call. The paths are taken in
// turns, round after round, and the medians over the rounds are printed (the share is the
// median of each round's own share). The object here stands in for the channel class (its
// lock, its driver's call-context stack, the implementation object as its adaptor's target).
// Usage: trace_win32_bench [calls per round]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "access/qorb_exception.h"
#include "bench/bench_measure.h"
#include "com/entry_body.h"
#include "framework/portable/thread_stacks.h"
#include "framework/trace_writer.h"
#include "instrument/imp_rtd_simulator.h"
#include "instrument/lib_rtd_simulator_channel.h"
#include "instrument/lib_rtd_simulator_channels.h"
#include "instrument/lib_rtd_simulator_preset.h"
#include "platform/com_support/critical_section.h"
#include "qorb_rtd_simulator_channel_shims.h"

namespace {

constexpr int kRounds = 15;

// The driver's call-context stack as the driver object keeps it: per thread, under a lock.
class BenchDriver {
 public:
  void PushCallContext(const CCallContext* context) {
    CriticalSectionLock hold(lock_);
    stacks_.Push(GetCurrentThreadId(), context);
  }
  void PopCallContext() {
    CriticalSectionLock hold(lock_);
    stacks_.Pop(GetCurrentThreadId());
  }

 private:
  CriticalSection lock_;
  ThreadStacks<const CCallContext*> stacks_;
};

// A channel object: its own lock, an attached driver, a trace writer, and adaptors that
// call the implementation layer's preset object.
class BenchChannel : public __IQORBRTDSimulatorChannelPreset<BenchChannel> {
 public:
  BenchChannel(LibRTDSimulatorPreset& preset, CTraceWriter& writer) : preset_(preset), writer_(writer) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  void Lock() { lock_.Lock(); }
  void Unlock() { lock_.Unlock(); }
  BenchDriver* GetDriver() const { return &driver_; }
  bool IsInitialized() const { return true; }
  HRESULT ReportError(DWORD, const MessageInserts& = {}) { return E_FAIL; }
  CTraceWriter* GetTraceWriter() const { return &writer_; }

  HRESULT IQORBRTDSimulatorChannelPreset_get_Mode(QORBRTDSimulatorPresetModeEnum* value) {
    std::int32_t mode = 0;
    try {
      preset_.get_Mode(&mode);
    } catch (const QORBException&) {
      return E_FAIL;
    }
    *value = static_cast<QORBRTDSimulatorPresetModeEnum>(mode);
    return S_OK;
  }
  HRESULT IQORBRTDSimulatorChannelPreset_put_Mode(QORBRTDSimulatorPresetModeEnum) { return E_NOTIMPL; }
  HRESULT IQORBRTDSimulatorChannelPreset_GetPresetPoints(SAFEARRAY**) { return E_NOTIMPL; }
  HRESULT IQORBRTDSimulatorChannelPreset_PutPresetPoints(SAFEARRAY**) { return E_NOTIMPL; }

 private:
  LibRTDSimulatorPreset& preset_;
  CTraceWriter& writer_;
  CriticalSection lock_;
  mutable BenchDriver driver_;
};

int Run(int calls) {
  std::unique_ptr<LibRTDSimulator> simulated(CreateImpRTDSimulator());
  simulated->Initialize("", false, false, "Simulate=True, DriverSetup=slots=(1=rtd)");
  LibRTDSimulatorPreset& preset = *simulated->channels->Item.Get("CH1")->preset;

  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring file = std::wstring(temp) + L"qorb_trace_bench.xml";
  CTraceWriter writer;
  writer.SetTraceName(std::string(file.begin(), file.end()));
  writer.SetTraceSaveInterval(60);  // the file cache holds the text, as between saves
  BenchChannel channel(preset, writer);
  IQORBRTDSimulatorChannelPreset* com = &channel;

  const auto bare = [&](int) {
    std::int32_t mode = 0;
    preset.get_Mode(&mode);
  };
  const auto viaCom = [&](int) {
    QORBRTDSimulatorPresetModeEnum mode;
    com->get_Mode(&mode);
  };
  // The body's trace step around the bare call, as get_Mode runs it: with tracing off, the
  // check alone.
  static const CCallContext context(__uuidof(IQORBRTDSimulatorChannelPreset), "IQORBRTDSimulatorChannelPreset",
                                    "get_Mode");
  const auto traceStep = [&](int) {
    QORBRTDSimulatorPresetModeEnum mode{};
    HRESULT hr = S_OK;
    auto adaptor = [&] {
      std::int32_t value = 0;
      preset.get_Mode(&value);
      return S_OK;
    };
    entry_body::RunTraced(&channel, context, &hr, adaptor, entry_body::Out("val", &mode, "val", entry_body::kClear));
  };
  // What one parameter record costs, made and freed: what each traced parameter would add
  // to an untraced call if records were made whether tracing is on or not.
  const auto record = [&](int) {
    QORBRTDSimulatorPresetModeEnum mode{};
    std::unique_ptr<CTraceParameter> made(new CTraceParameter("val", &mode));
  };
  // In turns, round after round: a busy moment of the machine falls on all paths of a
  // round alike, and each figure is the median over the rounds.
  std::vector<double> bareNs, offNs, traceOffNs, shares, recordNs, onNs;
  for (int round = -1; round < kRounds; ++round) {
    const double bareRound = bench::NanosecondsOf(calls, bare);
    const double stepRound = bench::NanosecondsOf(calls, traceStep);
    const double offRound = bench::NanosecondsOf(calls, viaCom);
    const double recordRound = bench::NanosecondsOf(calls, record);
    writer.Open();
    const double onRound = bench::NanosecondsOf(std::max(1, calls / 20), viaCom);
    writer.Close();
    if (round < 0) continue;  // warming up
    bareNs.push_back(bareRound);
    offNs.push_back(offRound);
    traceOffNs.push_back(stepRound - bareRound);
    shares.push_back(100.0 * (stepRound - bareRound) / offRound);
    recordNs.push_back(recordRound);
    onNs.push_back(onRound);
  }
  DeleteFileW(file.c_str());
  simulated->Close();

  std::printf("simulated get_Mode of CH1's preset, %d calls of each per round, %d rounds in turns, medians\n", calls,
              kRounds);
  std::printf("  implementation layer alone:       %8.0f ns/op\n", bench::Median(bareNs));
  std::printf("  COM method body, tracing off:     %8.0f ns/op\n", bench::Median(offNs));
  std::printf("  COM method body, tracing to file: %8.0f ns/op\n", bench::Median(onNs));
  const double share = bench::Median(shares);
  std::printf("  the trace's part with tracing off: %.1f ns, %.1f%% of the call (target <= 5%%: %s)\n",
              bench::Median(traceOffNs), share, bench::Verdict(share <= 5.0));
  std::printf("  one parameter record made and freed (made only while tracing): %.0f ns\n", bench::Median(recordNs));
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
