// Entry points of IviConfigServerStandIn.dll: the class objects of its classes, their
// registration with the type library, and a fault switch that only tests call.
#include <windows.h>
#include <objbase.h>
#include <olectl.h>

#include <string>

#include "ivi_config_server.h"
#include "platform/ivi_config_server/class_registration.h"
#include "platform/ivi_config_server/creatable_classes.h"
#include "platform/ivi_config_server/dual_object.h"
#include "platform/ivi_config_server/standin_module.h"
#include "platform/ivi_config_server/test_fault.h"

namespace {

// One class object serves every class of the table in creatable_classes.cpp.
class StandInClassFactory : public IClassFactory {
 public:
  explicit StandInClassFactory(const CLSID& clsid) : clsid_(clsid) {}
  bool Serves(REFCLSID clsid) const { return IsEqualCLSID(clsid, clsid_) != FALSE; }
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
    return CreateStandInObject(clsid_, iid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) {
      AddModuleReference();
    } else {
      ReleaseModuleReference();
    }
    return S_OK;
  }

 private:
  const CLSID clsid_;
};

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
  static StandInClassFactory factories[] = {
      StandInClassFactory(CLSID_IviConfigStore),   StandInClassFactory(CLSID_IviSoftwareModule),
      StandInClassFactory(CLSID_IviPublishedAPI),  StandInClassFactory(CLSID_IviPhysicalName),
      StandInClassFactory(CLSID_IviPhysicalRange),
  };
  if (!ServesClass(clsid)) return CLASS_E_CLASSNOTAVAILABLE;
  for (StandInClassFactory& factory : factories) {
    if (factory.Serves(clsid)) return factory.QueryInterface(iid, out);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return ModuleIsInUse() ? S_FALSE : S_OK; }

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
  return NoThrow([] {
    const std::wstring path = ModulePath();
    if (path.empty()) return SELFREG_E_CLASS;
    // The store class first: it is refused, before anything is written, where another
    // server holds it.
    HRESULT hr = RegisterStoreClass(path);
    if (SUCCEEDED(hr)) {
      hr = RegisterObjectClasses(path);
      if (FAILED(hr)) UnregisterStoreClass(path);
    }
    return hr;
  });
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  return NoThrow([] {
    const std::wstring path = ModulePath();
    if (path.empty()) return SELFREG_E_CLASS;
    const HRESULT objects = UnregisterObjectClasses(path);
    const HRESULT store = UnregisterStoreClass(path);
    return FAILED(objects) ? objects : store;
  });
}

// For tests of store clients only: see test_fault.h. Not a part of the server's interface.
extern "C" HRESULT STDAPICALLTYPE StandInSetTestFault(const wchar_t* member, int kind, HRESULT hr) {
  return NoThrow([&] { return SetTestFault(member, kind, hr); });
}
