/*
 * Serves type information from the type library inside the module's own file. ComClassTypeInfo
 * gets the library through ComModuleTypeLib, which shares one cached ModuleTypeLib among its
 * callers and adds a reference for each.
 */
#include "platform/com_support/com_class_info.h"

#include <oleauto.h>

#include "platform/com_support/com_code_module.h"
#include "platform/com_support/com_exception_guard.h"
#include "platform/com_support/com_ptr.h"
#include "platform/com_support/critical_section.h"

namespace {

// Kept for the module's life once loaded; a failed load is tried again next time.
class ModuleTypeLib {
 public:
  HRESULT Get(ITypeLib** out) {
    // Held across both the test and the load, so threads arriving together load the library once.
    CriticalSectionLock guard(lock_);
    if (!lib_) {
      const std::wstring path = ComCodeModulePath();
      if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
      // REGKIND_NONE loads the library without registering it, so a query leaves the registry
      // alone.
      const HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, lib_.Out());
      if (FAILED(hr)) return hr;
    }
    *out = ComPtr<ITypeLib>(lib_).Detach();
    return S_OK;
  }

 private:
  CriticalSection lock_;
  ComPtr<ITypeLib> lib_;
};

}  // namespace

HRESULT ComModuleTypeLib(ITypeLib** out) noexcept {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  return ComGuardedCall([out] {
    // Built on the first call, inside the guard, so that an exception while making it is also
    // caught.
    static ModuleTypeLib lib;
    return lib.Get(out);
  });
}

HRESULT ComClassTypeInfo(REFCLSID clsid, ITypeInfo** out) noexcept {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  ComPtr<ITypeLib> lib;
  const HRESULT hr = ComModuleTypeLib(lib.Out());
  if (FAILED(hr)) return hr;
  return lib->GetTypeInfoOfGuid(clsid, out);
}

HRESULT ComNoSourceInterfaceGuid(DWORD kind, GUID* out) noexcept {
  if (out == nullptr) return E_POINTER;
  *out = GUID_NULL;
  return kind == GUIDKIND_DEFAULT_SOURCE_DISP_IID ? E_FAIL : E_INVALIDARG;
}
