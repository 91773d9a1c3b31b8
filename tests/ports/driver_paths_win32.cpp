// Under Windows a program reaches the driver through the DLL's C functions or its COM
// class; both find the class through the class object registered here for the process,
// as the tests of the C functions do, so the prefix needs no registration.
// clang-format off
#include <windows.h>
#include <objbase.h>
// clang-format on

#include <cstdio>
#include <stdexcept>
#include <vector>

// The COM declarations before the C header, which then leaves their enumerations to them.
#include "qorb_rtd_simulator.h"

#include "capi/QORBRTDSimulator.h"
#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_ptr.h"
#include "tests/ports/driver_paths.h"
#include "tests/soak/windows_probe.h"

namespace ports {
namespace {

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

class CPath : public SessionPath {
 public:
  std::string Name() const override { return "c"; }
  Outcome OpenAndClose(const std::string& resource) override {
    ViSession vi = VI_NULL;
    const ViStatus status =
        QORBRTDSimulator_InitWithOptions(const_cast<ViChar*>(resource.c_str()), VI_FALSE, VI_FALSE, kCardOptions, &vi);
    if (status < VI_SUCCESS) {
      if (vi != VI_NULL) throw std::runtime_error("a failed InitWithOptions gave a session");
      ViChar text[1024] = "";
      ViStatus code = status;
      QORBRTDSimulator_GetError(VI_NULL, &code, sizeof text, text);
      return {false, static_cast<std::uint32_t>(status), text};
    }
    const ViStatus closed = QORBRTDSimulator_close(vi);
    if (closed < VI_SUCCESS) throw std::runtime_error("close failed: " + Hex(static_cast<std::uint32_t>(closed)));
    return {true, static_cast<std::uint32_t>(status), ""};
  }
};

// The description of the calling thread's error information.
std::string ErrorDescription() {
  ComPtr<IErrorInfo> info;
  ComBstr description;
  if (GetErrorInfo(0, info.Out()) != S_OK || FAILED(info->GetDescription(description.Out()))) return "";
  return description.ToNarrow(CP_ACP);
}

class ComPath : public SessionPath {
 public:
  std::string Name() const override { return "com"; }
  Outcome OpenAndClose(const std::string& resource) override {
    ComPtr<IQORBRTDSimulator> driver;
    HRESULT hr = CoCreateInstance(CLSID_QORBRTDSimulator, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IQORBRTDSimulator),
                                  driver.OutVoid());
    if (FAILED(hr)) throw std::runtime_error("CoCreateInstance failed: " + Hex(static_cast<std::uint32_t>(hr)));
    hr = driver->Initialize(ComBstr::FromNarrow(resource, CP_ACP).Get(), VARIANT_FALSE, VARIANT_FALSE,
                            ComBstr::FromNarrow(kCardOptions, CP_ACP).Get());
    if (FAILED(hr)) return {false, static_cast<std::uint32_t>(hr), ErrorDescription()};
    const HRESULT closed = driver->Close();
    if (FAILED(closed)) throw std::runtime_error("Close failed: " + Hex(static_cast<std::uint32_t>(closed)));
    return {true, static_cast<std::uint32_t>(hr), ""};
  }
};

}  // namespace

struct DriverPaths::Platform {
  Platform() : com(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    module = GetModuleHandleW(L"QORBRTDSimulator.dll");
    auto get = reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    ComPtr<IClassFactory> factory;
    if (FAILED(com) || get == nullptr || FAILED(get(CLSID_QORBRTDSimulator, IID_IClassFactory, factory.OutVoid())) ||
        FAILED(CoRegisterClassObject(CLSID_QORBRTDSimulator, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                     &cookie))) {
      Revoke();
      if (SUCCEEDED(com)) CoUninitialize();
      throw std::runtime_error("cannot register the driver class of QORBRTDSimulator.dll for this process");
    }
  }
  ~Platform() {
    Revoke();
    CoUninitialize();
  }
  void Revoke() {
    if (cookie != 0) CoRevokeClassObject(cookie);
    cookie = 0;
  }

  HRESULT com;
  HMODULE module = nullptr;
  DWORD cookie = 0;
};

DriverPaths::DriverPaths() : platform_(std::make_unique<Platform>()) {
  paths_.push_back(std::make_unique<CPath>());
  paths_.push_back(std::make_unique<ComPath>());
}

DriverPaths::~DriverPaths() = default;

bool DriverPaths::ObjectsOutlivedSessions() {
  using CanUnloadNow = HRESULT(STDAPICALLTYPE*)();
  platform_->Revoke();
  auto can =
      reinterpret_cast<CanUnloadNow>(reinterpret_cast<void*>(GetProcAddress(platform_->module, "DllCanUnloadNow")));
  return can == nullptr || can() != S_OK;
}

HandleCensus CountHandles() { return soak::HandleKinds(); }

// Wine's own: threads with their events and semaphores; and the handle to
// HKLM\Software\Classes\Wow6432Node that Wine 8's COM opens and never closes each time it
// looks a class up in the 32-bit view of the registry, as it does for a class missing from
// the 64-bit view (here the driver class, which is not registered in the prefix, when an
// error report asks for its ProgID). The driver itself never opens that key.
bool PlatformKind(const std::string& kind) {
  return kind == "Thread" || kind == "Event" || kind == "Semaphore" ||
         kind == "Key \\REGISTRY\\Machine\\Software\\Classes\\Wow6432Node";
}

std::int64_t OpenConnectionsTo(const std::string& address, std::uint16_t port) {
  return soak::OpenConnectionsTo(address, port);
}

}  // namespace ports
