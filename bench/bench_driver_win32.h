// The driver as the Windows benchmarks reach it: the driver DLL's class object, C
// sessions through its exports and COM sessions through its interfaces. Failures to
// set up throw std::runtime_error with the driver's own text.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <stdexcept>
#include <string>

// The COM declarations before the C header, which then leaves their enumerations to them.
#include "qorb_rtd_simulator.h"

#include "bench/bench_ports.h"
#include "capi/QORBRTDSimulator.h"
#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_ptr.h"
#include "tests/paths/windows_path.h"

namespace bench {

// COM in the multithreaded apartment for the life of the program's main thread.
class ComApartment {
 public:
  ComApartment() : hr_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~ComApartment() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  bool Ok() const { return SUCCEEDED(hr_); }

 private:
  HRESULT hr_;
};

// The driver DLL of this build: the one the program loaded already, else the build's.
inline HMODULE DriverModule() {
  if (HMODULE loaded = GetModuleHandleW(L"QORBRTDSimulator.dll")) return loaded;
  return LoadLibraryW(qorb::test::WindowsPath(QORB_DRIVER_DLL).c_str());
}

inline ComPtr<IClassFactory> DriverFactory() {
  using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  HMODULE module = DriverModule();
  auto get = module ? reinterpret_cast<GetClassObject>(
                          reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")))
                    : nullptr;
  ComPtr<IClassFactory> factory;
  if (get == nullptr || FAILED(get(CLSID_QORBRTDSimulator, IID_IClassFactory, factory.OutVoid()))) {
    throw std::runtime_error("the driver DLL has no driver class to create");
  }
  return factory;
}

// The driver class registered for this process, so that the C library's
// CoCreateInstance finds it without a registration in the prefix.
class DriverClassRegistration {
 public:
  DriverClassRegistration() {
    if (FAILED(CoRegisterClassObject(CLSID_QORBRTDSimulator, DriverFactory().Get(), CLSCTX_INPROC_SERVER,
                                     REGCLS_MULTIPLEUSE, &cookie_))) {
      throw std::runtime_error("cannot register the driver class for this process");
    }
  }
  ~DriverClassRegistration() { CoRevokeClassObject(cookie_); }
  DriverClassRegistration(const DriverClassRegistration&) = delete;
  DriverClassRegistration& operator=(const DriverClassRegistration&) = delete;

 private:
  DWORD cookie_ = 0;
};

// The error text of the calling thread's last failed C call.
inline std::string LastCError(ViSession vi, ViStatus status) {
  ViChar text[512] = "";
  ViStatus code = status;
  QORBRTDSimulator_GetError(vi, &code, sizeof text, text);
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "0x%08lX ", static_cast<unsigned long>(status));
  return prefix + std::string(text);
}

// Throws with the driver's error text when a C call failed.
inline void CheckC(ViSession vi, ViStatus status) {
  if (status < VI_SUCCESS) throw std::runtime_error(LastCError(vi, status));
}

// A C session, closed when it goes.
class CSession {
 public:
  // A session in simulation (no resource) opens no connection.
  CSession(const std::string& resource, const char* options) {
    if (!resource.empty()) CountConnection();
    CheckC(VI_NULL, QORBRTDSimulator_InitWithOptions(const_cast<ViChar*>(resource.c_str()), VI_FALSE,
                                                     VI_FALSE, options, &vi_));
  }
  ~CSession() { QORBRTDSimulator_close(vi_); }
  CSession(const CSession&) = delete;
  CSession& operator=(const CSession&) = delete;
  ViSession Vi() const { return vi_; }
  void Put(const char* channel, double ohms) {
    CheckC(vi_, QORBRTDSimulator_SetAttributeViReal64(vi_, channel, QORBRTDSIMULATOR_ATTR_OUTPUT, ohms));
  }
  double Get(const char* channel) {
    ViReal64 value = 0;
    CheckC(vi_, QORBRTDSimulator_GetAttributeViReal64(vi_, channel, QORBRTDSIMULATOR_ATTR_OUTPUT, &value));
    return value;
  }

 private:
  ViSession vi_ = VI_NULL;
};

inline void CheckCom(HRESULT hr, const char* what) {
  if (FAILED(hr)) {
    char text[160];
    std::snprintf(text, sizeof text, "%s failed: 0x%08lX", what, static_cast<unsigned long>(hr));
    throw std::runtime_error(text);
  }
}

// A COM session on a driver object of its own, closed when it goes.
class ComSession {
 public:
  // A session in simulation (no resource) opens no connection.
  ComSession(const std::string& resource, const char* options) {
    if (!resource.empty()) CountConnection();
    CheckCom(DriverFactory()->CreateInstance(nullptr, __uuidof(IQORBRTDSimulator), driver_.OutVoid()),
             "CreateInstance");
    CheckCom(driver_->Initialize(ComBstr::FromNarrow(resource, CP_ACP).Get(), VARIANT_FALSE, VARIANT_FALSE,
                                 ComBstr::FromNarrow(options, CP_ACP).Get()),
             "Initialize");
  }
  ~ComSession() { driver_->Close(); }
  ComSession(const ComSession&) = delete;
  ComSession& operator=(const ComSession&) = delete;

  ComPtr<IQORBRTDSimulatorChannel> Channel(const wchar_t* name) {
    ComPtr<IQORBRTDSimulatorChannels> channels;
    ComPtr<IQORBRTDSimulatorChannel> channel;
    CheckCom(driver_->get_Channels(channels.Out()), "get_Channels");
    CheckCom(channels->get_Item(ComBstr::Copy(name).Get(), channel.Out()), "get_Item");
    return channel;
  }

 private:
  ComPtr<IQORBRTDSimulator> driver_;
};

}  // namespace bench
