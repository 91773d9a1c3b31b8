// Entry points of IviConfigServerStandIn.dll: the class object of the store class, the
// registration of that class, and a fault switch that only tests call.
#include <windows.h>
#include <objbase.h>
#include <olectl.h>

#include <string>

#include "ivi_config_server.h"
#include "platform/ivi_config_server/class_registration.h"
#include "platform/ivi_config_server/config_store_object.h"
#include "platform/ivi_config_server/dual_object.h"
#include "platform/ivi_config_server/standin_module.h"
#include "platform/ivi_config_server/test_fault.h"

namespace {

class StoreClassFactory : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The class object lives as long as the DLL; it counts no references of its own.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return CreateConfigStore(iid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) {
      AddModuleReference();
    } else {
      ReleaseModuleReference();
    }
    return S_OK;
  }
};

StoreClassFactory storeClassFactory;

// This module's own path; empty when it does not fit a path buffer.
std::wstring ModulePath() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(StandInModule(), path, MAX_PATH);
  return length == 0 || length >= MAX_PATH ? std::wstring() : std::wstring(path, length);
}

}  // namespace

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (!IsEqualCLSID(clsid, CLSID_IviConfigStore)) return CLASS_E_CLASSNOTAVAILABLE;
  return storeClassFactory.QueryInterface(iid, out);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return ModuleIsInUse() ? S_FALSE : S_OK; }

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
  return NoThrow([] {
    const std::wstring path = ModulePath();
    return path.empty() ? SELFREG_E_CLASS : RegisterStoreClass(path);
  });
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  return NoThrow([] {
    const std::wstring path = ModulePath();
    return path.empty() ? SELFREG_E_CLASS : UnregisterStoreClass(path);
  });
}

// For tests of store clients only: see test_fault.h. Not a part of the server's interface.
extern "C" HRESULT STDAPICALLTYPE StandInSetTestFault(const wchar_t* member, int kind, HRESULT hr) {
  return NoThrow([&] { return SetTestFault(member, kind, hr); });
}
