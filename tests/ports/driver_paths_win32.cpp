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

namespace {

// The system's handle table as kSystemExtendedHandleInformation fills it. Wine answers
// GetProcessHandleCount with 0; the table is real on both.
constexpr ULONG kSystemExtendedHandleInformation = 64;
constexpr ULONG kObjectNameInformation = 1;
constexpr ULONG kObjectTypeInformation = 2;
constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
struct HandleEntry {
  void* object;
  ULONG_PTR processId;
  ULONG_PTR handle;
  ULONG grantedAccess;
  USHORT creatorBackTraceIndex;
  USHORT objectTypeIndex;
  ULONG attributes;
  ULONG reserved;
};
struct HandleTable {
  ULONG_PTR count;
  ULONG_PTR reserved;
  HandleEntry handles[1];
};
struct CountedText {  // the UNICODE_STRING an object query puts first
  USHORT length;
  USHORT capacity;
  wchar_t* buffer;
};

template <class Function>
Function NtdllFunction(const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
}

std::vector<unsigned char> SystemHandleTable() {
  using Query = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
  static const auto query = NtdllFunction<Query>("NtQuerySystemInformation");
  std::vector<unsigned char> buffer(1 << 20);
  LONG status = kInfoLengthMismatch;
  while (query != nullptr && buffer.size() <= (256u << 20) &&
         (status = query(kSystemExtendedHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()),
                         nullptr)) == kInfoLengthMismatch) {
    buffer.resize(buffer.size() * 2);
  }
  if (status != 0) buffer.clear();
  return buffer;
}

std::string TypeOf(HANDLE handle) {
  using QueryObject = LONG(WINAPI*)(HANDLE, ULONG, void*, ULONG, ULONG*);
  static const auto query = NtdllFunction<QueryObject>("NtQueryObject");
  alignas(8) unsigned char info[1024] = {};
  if (query == nullptr || query(handle, kObjectTypeInformation, info, sizeof info, nullptr) != 0) return "(unknown)";
  const auto* name = reinterpret_cast<const CountedText*>(info);
  std::string type(name->buffer, name->buffer + name->length / sizeof(wchar_t));
  if (type != "Key") return type;
  // Only keys are asked for their names: naming some other objects (pipes) can block.
  alignas(8) unsigned char named[2048] = {};
  if (query(handle, kObjectNameInformation, named, sizeof named, nullptr) != 0) return type;
  const auto* path = reinterpret_cast<const CountedText*>(named);
  return type + " " + std::string(path->buffer, path->buffer + path->length / sizeof(wchar_t));
}

}  // namespace

HandleCensus CountHandles() {
  HandleCensus census;
  const std::vector<unsigned char> buffer = SystemHandleTable();
  if (buffer.empty()) return census;
  const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
  const ULONG_PTR self = GetCurrentProcessId();
  for (ULONG_PTR i = 0; i < table->count; ++i) {
    if (table->handles[i].processId == self) ++census[TypeOf(reinterpret_cast<HANDLE>(table->handles[i].handle))];
  }
  return census;
}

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
