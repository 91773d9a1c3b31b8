#include "platform/com_support/com_type_lib_registration.h"

#include <oleauto.h>

#include <string>

#include "platform/com_support/com_class_info.h"
#include "platform/com_support/com_code_module.h"
#include "platform/com_support/com_exception_guard.h"
#include "platform/com_support/com_ptr.h"

namespace {

// The per-user functions are exported by oleaut32 but not declared by every SDK, so
// they are looked up when needed.
using RegisterForUser = HRESULT(WINAPI*)(ITypeLib*, OLECHAR*, OLECHAR*);
using UnregisterForUser = HRESULT(WINAPI*)(REFGUID, WORD, WORD, LCID, SYSKIND);

FARPROC OleAutomationFunction(const char* name) {
  HMODULE oleaut = GetModuleHandleW(L"oleaut32.dll");
  return oleaut != nullptr ? GetProcAddress(oleaut, name) : nullptr;
}

template <class Function>
Function PerUserFunction(bool perUser, const char* name) {
  return perUser ? reinterpret_cast<Function>(reinterpret_cast<void*>(OleAutomationFunction(name)))
                 : nullptr;
}

}  // namespace

HRESULT RegisterModuleTypeLib(bool perUser) noexcept {
  return ComGuardedCall([perUser] {
    ComPtr<ITypeLib> lib;
    HRESULT hr = ComModuleTypeLib(lib.Out());
    if (FAILED(hr)) return hr;
    std::wstring path = ComCodeModulePath();
    if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
    const auto forUser = PerUserFunction<RegisterForUser>(perUser, "RegisterTypeLibForUser");
    return forUser != nullptr ? forUser(lib.Get(), &path[0], nullptr)
                              : RegisterTypeLib(lib.Get(), &path[0], nullptr);
  });
}

HRESULT UnregisterModuleTypeLib(bool perUser) noexcept {
  return ComGuardedCall([perUser] {
    ComPtr<ITypeLib> lib;
    HRESULT hr = ComModuleTypeLib(lib.Out());
    if (FAILED(hr)) return hr;
    TLIBATTR* attr = nullptr;
    hr = lib->GetLibAttr(&attr);
    if (FAILED(hr)) return hr;
    const TLIBATTR a = *attr;
    lib->ReleaseTLibAttr(attr);
    const auto forUser = PerUserFunction<UnregisterForUser>(perUser, "UnRegisterTypeLibForUser");
    return forUser != nullptr
               ? forUser(a.guid, a.wMajorVerNum, a.wMinorVerNum, a.lcid, a.syskind)
               : UnRegisterTypeLib(a.guid, a.wMajorVerNum, a.wMinorVerNum, a.lcid, a.syskind);
  });
}
