// com_body_win32_bench: what a COM method's entry body adds to a simulated call.
//
// get_Output of a simulated channel, made in one run through the COM interface of a
// driver object from the driver DLL (vtable call, entry body, adaptor, implementation
// layer) and directly on an implementation layer of its own, bare and with the lookup of
// the channel by name that every channel adaptor makes. Tracing is off. The target is
// that the COM path adds under 1 microsecond.
// Usage: com_body_win32_bench [calls]
#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "access/qorb_exception.h"
#include "instrument/imp_rtd_simulator.h"
#include "instrument/lib_rtd_simulator_channel.h"
#include "instrument/lib_rtd_simulator_channels.h"
#include "qorb_rtd_simulator.h"

namespace {

using Clock = std::chrono::steady_clock;
using GetClassObjectFunction = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
constexpr int kRepeats = 7;

double NanosecondsPerCall(int calls, const std::function<void()>& call) {
  double best = 1e300;
  for (int repeat = 0; repeat < kRepeats; ++repeat) {
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) call();
    best = std::min(best, std::chrono::duration<double, std::nano>(Clock::now() - start).count() / calls);
  }
  return best;
}

// A simulated driver object's CH1 through COM; null when the DLL gives none.
IQORBRTDSimulatorChannel* ComChannel(IQORBRTDSimulator** driverOut) {
  std::string path = QORB_DRIVER_DLL;
  std::replace(path.begin(), path.end(), '/', '\\');
  HMODULE module = LoadLibraryA(path.c_str());
  auto entry = module ? reinterpret_cast<GetClassObjectFunction>(
                            reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")))
                      : nullptr;
  IClassFactory* factory = nullptr;
  if (!entry || FAILED(entry(CLSID_QORBRTDSimulator, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
    return nullptr;
  IQORBRTDSimulator* driver = nullptr;
  HRESULT hr = factory->CreateInstance(nullptr, __uuidof(IQORBRTDSimulator), reinterpret_cast<void**>(&driver));
  factory->Release();
  if (FAILED(hr)) return nullptr;
  BSTR resource = SysAllocString(L"");
  BSTR options = SysAllocString(L"Simulate=true, DriverSetup=slots=(1=rtd)");
  hr = driver->Initialize(resource, VARIANT_FALSE, VARIANT_FALSE, options);
  SysFreeString(resource);
  SysFreeString(options);
  IQORBRTDSimulatorChannels* channels = nullptr;
  IQORBRTDSimulatorChannel* channel = nullptr;
  BSTR name = SysAllocString(L"CH1");
  if (SUCCEEDED(hr)) hr = driver->get_Channels(&channels);
  if (SUCCEEDED(hr)) hr = channels->get_Item(name, &channel);
  SysFreeString(name);
  if (channels) channels->Release();
  *driverOut = driver;
  return SUCCEEDED(hr) ? channel : nullptr;
}

int Run(int calls) {
  std::unique_ptr<LibRTDSimulator> layer(CreateImpRTDSimulator());
  layer->Initialize("", false, false, "Simulate=True, DriverSetup=slots=(1=rtd)");
  LibRTDSimulatorChannel& direct = *layer->channels->Item.Get("CH1");

  IQORBRTDSimulator* driver = nullptr;
  IQORBRTDSimulatorChannel* channel = ComChannel(&driver);
  if (channel == nullptr) {
    std::fprintf(stderr, "com_body_bench: no simulated channel from %s\n", QORB_DRIVER_DLL);
    return 1;
  }
  const double layerNs = NanosecondsPerCall(calls, [&] {
    double value = 0.0;
    direct.get_Output(&value);
  });
  const double lookupNs = NanosecondsPerCall(calls, [&] {
    double value = 0.0;
    layer->channels->Item.Get("CH1")->get_Output(&value);
  });
  const double comNs = NanosecondsPerCall(calls, [&] {
    double value = 0.0;
    channel->get_Output(&value);
  });
  channel->Release();
  driver->Close();
  driver->Release();
  layer->Close();

  std::printf("simulated get_Output, best of %d runs of %d calls, tracing off\n", kRepeats, calls);
  std::printf("  implementation layer directly: %8.0f ns/op\n", layerNs);
  std::printf("  the same with its channel found by name, as each channel method does:\n");
  std::printf("                                 %8.0f ns/op\n", lookupNs);
  std::printf("  through the COM interface:     %8.0f ns/op  (the entry body and adaptor add %.0f ns)\n",
              comNs, comNs - layerNs);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::max(10, std::atoi(argv[1])) : 20000;
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  int result = 1;
  try {
    result = Run(calls);
  } catch (const QORBException& failure) {
    std::fprintf(stderr, "com_body_bench: driver error 0x%08X %s\n", static_cast<unsigned>(failure.code),
                 failure.message.c_str());
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "com_body_bench: %s\n", failure.what());
  }
  CoUninitialize();
  return result;
}
