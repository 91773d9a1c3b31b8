// trace_win32_bench: what the method trace adds to a simulated call.
//
// A simulated channel call (the preset mode of CH1, Simulate on) through the
// implementation layer, made three ways: bare; through the COM entry-body pattern every
// driver method runs (object lock, call context, checks, trace records, method trace,
// adaptor) with tracing off; and the same with tracing on into a file. Target: tracing
// off adds under 5% to the simulated COM call. The object here stands in for the channel
// class (its lock, its driver's call-context stack, the implementation object as its
// adaptor's target); once the driver's COM classes exist they take its place.
// Usage: trace_win32_bench [calls]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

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

constexpr int kRepeats = 7;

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
  // The trace's part of a body, tracing off: its record and the method trace, alone.
  const auto traceParts = [&](int) {
    QORBRTDSimulatorPresetModeEnum mode{};
    HRESULT hr = S_OK;
    CMethodTrace trace(&writer, "IQORBRTDSimulatorChannelPreset", "get_Mode", &hr,
                       {new CTraceParameter("val", &mode), nullptr});
    std::int32_t value = 0;
    preset.get_Mode(&value);
  };
  // The same without its record: what a body that made records only while tracing would pay.
  const auto traceWithoutRecords = [&](int) {
    HRESULT hr = S_OK;
    CMethodTrace trace(&writer, "IQORBRTDSimulatorChannelPreset", "get_Mode", &hr, {nullptr});
    std::int32_t value = 0;
    preset.get_Mode(&value);
  };
  bare(0);
  viaCom(0);
  traceParts(0);
  const double bareNs = bench::BestNanosecondsPerCall(calls, kRepeats, bare);
  const double offNs = bench::BestNanosecondsPerCall(calls, kRepeats, viaCom);
  const double traceOffNs = std::max(0.0, bench::BestNanosecondsPerCall(calls, kRepeats, traceParts) - bareNs);
  const double bareTraceNs =
      std::max(0.0, bench::BestNanosecondsPerCall(calls, kRepeats, traceWithoutRecords) - bareNs);
  const double onNs = [&] {
    writer.Open();
    const double ns = bench::BestNanosecondsPerCall(calls / 10, kRepeats, viaCom);
    writer.Close();
    return ns;
  }();
  DeleteFileW(file.c_str());
  simulated->Close();

  std::printf("simulated get_Mode of CH1's preset, best of %d runs of %d calls\n", kRepeats, calls);
  std::printf("  implementation layer alone:      %8.0f ns/op\n", bareNs);
  std::printf("  COM method body, tracing off:    %8.0f ns/op\n", offNs);
  std::printf("  COM method body, tracing to file:%8.0f ns/op\n", onNs);
  const double share = 100.0 * traceOffNs / offNs;
  std::printf("  the trace's part with tracing off: %.0f ns, %.1f%% of the call (target < 5%%: %s)\n", traceOffNs,
              share, share < 5.0 ? "met" : "NOT met");
  std::printf("    of which the method trace itself: %.0f ns (%.1f%%); the rest is its parameter record\n",
              bareTraceNs, 100.0 * bareTraceNs / offNs);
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
