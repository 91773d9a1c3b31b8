#include "framework/config_store_access.h"

#include <oleauto.h>
#include <ole2.h>

#include "framework/config_store_reader.h"
#include "platform/com_support/com_strings.h"
#include "platform/com_support/com_variant.h"

namespace config_store_access {

const IID kIidIviBoolean = {0xE15B3F6A, 0x90FA, 0x11D5, {0x8F, 0x90, 0x00, 0x60, 0xB0, 0xFC, 0x93, 0x26}};
const IID kIidIviReal = {0xE15B3F6E, 0x90FA, 0x11D5, {0x8F, 0x90, 0x00, 0x60, 0xB0, 0xFC, 0x93, 0x26}};
const IID kIidIviInteger = {0xE15B3F70, 0x90FA, 0x11D5, {0x8F, 0x90, 0x00, 0x60, 0xB0, 0xFC, 0x93, 0x26}};
const IID kIidIviString = {0xE15B3F72, 0x90FA, 0x11D5, {0x8F, 0x90, 0x00, 0x60, 0xB0, 0xFC, 0x93, 0x26}};

namespace {

const CLSID kClsidIviConfigStore = {0xEBC90D48, 0x10D2, 0x4E40, {0xAE, 0x35, 0xC9, 0x93, 0xE1, 0x27, 0xB8, 0x15}};
const IID kIidIviConfigStore = {0xCB1A5E7B, 0xAEE1, 0x4967, {0xB8, 0xB8, 0xF4, 0x90, 0xCA, 0xCA, 0xC9, 0x1E}};

constexpr char kStorePath[] = "IviConfigStore";

// The class key of the store in the 64-bit view, and in the 32-bit view, where a 32-bit local
// server may be registered alone. The 32-bit view is opened by its path: asking for it with
// KEY_WOW64_32KEY costs ten times as much under Wine (ten requests to the registry server).
constexpr const wchar_t* kStoreClassKeys[] = {L"CLSID\\{EBC90D48-10D2-4E40-AE35-C993E127B815}",
                                              L"Wow6432Node\\CLSID\\{EBC90D48-10D2-4E40-AE35-C993E127B815}"};

bool StoreClassKeyExists() {
  for (const wchar_t* path : kStoreClassKeys) {
    HKEY key = nullptr;
    const LONG result = RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_QUERY_VALUE, &key);
    if (result == ERROR_SUCCESS) RegCloseKey(key);
    // Anything but a plain absence (a key it may not read) counts as a registration.
    if (result != ERROR_FILE_NOT_FOUND) return true;
  }
  return false;
}

// The server contexts to ask for the store class in. A server of the machine, in process or
// not, needs the class key; without one only a class object this process registered itself
// can answer. Asking every context then finds nothing and costs a round trip to the system's
// activation service at every Initialize: most of a millisecond under Wine. The key is looked
// up again each time (a registry read or two), so a server registered or removed between two
// sessions is seen by the second.
DWORD StoreClassContext() { return StoreClassKeyExists() ? CLSCTX_ALL : CLSCTX_INPROC_SERVER; }

ComVariant TextArgument(const std::string& text) {
  ComVariant argument;
  V_VT(argument.Get()) = VT_BSTR;
  V_BSTR(argument.Get()) = NarrowToBstr(text, CP_THREAD_ACP);
  return argument;
}

}  // namespace

HRESULT OpenConfigStore(ComPtr<IDispatch>* store) {
  store->Reset();
  ConfigStoreReader reader(nullptr);
  ComPtr<IUnknown> unknown;
  HRESULT hr = CoCreateInstance(kClsidIviConfigStore, nullptr, StoreClassContext(), IID_IUnknown,
                                unknown.OutVoid());
  if (SUCCEEDED(hr)) hr = OleRun(unknown.Get());
  StoreObject candidate{ComPtr<IDispatch>(), kStorePath};
  // A dual interface begins with the members of IDispatch, answered for that interface.
  if (SUCCEEDED(hr)) hr = unknown->QueryInterface(kIidIviConfigStore, candidate.object.OutVoid());
  std::string location;
  if (SUCCEEDED(hr)) hr = reader.Text(candidate, L"ProcessDefaultLocation", &location);
  if (SUCCEEDED(hr) && location.empty()) hr = reader.Text(candidate, L"MasterLocation", &location);
  if (SUCCEEDED(hr)) {
    ComVariant ignored;
    hr = reader.Value(candidate, L"Deserialize", ignored.Get(), TextArgument(location).Get());
  }
  if (FAILED(hr)) {
    SetErrorInfo(0, nullptr);
    return hr;
  }
  *store = candidate.object;
  return S_OK;
}

ComPtr<IIviDriverSession> FindDriverSession(IDispatch* store, const std::string& name) {
  ConfigStoreReader reader(nullptr);
  StoreObject session;
  if (FAILED(reader.Object(StoreObject{ComPtr<IDispatch>(store), kStorePath}, L"GetDriverSession", &session,
                           TextArgument(name).Get()))) {
    return ComPtr<IIviDriverSession>();
  }
  return ComPtr<IIviDriverSession>::Adopt(static_cast<IIviDriverSession*>(session.object.Detach()));
}

ComPtr<IIviSoftwareModule> FindSoftwareModule(IDispatch* store, const std::string& name) {
  ConfigStoreReader reader(nullptr);
  StoreObject modules;
  StoreObject module;
  if (FAILED(reader.Object(StoreObject{ComPtr<IDispatch>(store), kStorePath}, L"SoftwareModules", &modules)) ||
      !modules || FAILED(reader.Item(modules, NarrowToWide(name, CP_THREAD_ACP), &module))) {
    return ComPtr<IIviSoftwareModule>();
  }
  return ComPtr<IIviSoftwareModule>::Adopt(static_cast<IIviSoftwareModule*>(module.object.Detach()));
}

}  // namespace config_store_access
