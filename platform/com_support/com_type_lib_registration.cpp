#include "platform/com_support/com_type_lib_registration.h"

#include <oleauto.h>

#include <string>

#include "platform/com_support/com_class_info.h"
#include "platform/com_support/com_code_module.h"
#include "platform/com_support/com_exception_guard.h"
#include "platform/com_support/com_first_failure.h"
#include "platform/com_support/com_ptr.h"
#include "platform/com_support/com_registrar.h"
#include "platform/com_support/com_type_lib_help_folder.h"
#include "platform/com_support/com_type_lib_interface_keys.h"
#include "platform/com_support/com_type_lib_neutral_locale_key.h"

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

// The module's library and its attributes.
HRESULT ModuleLibrary(ComPtr<ITypeLib>* lib, TLIBATTR* attributes) {
  HRESULT hr = ComModuleTypeLib(lib->Out());
  if (FAILED(hr)) return hr;
  TLIBATTR* attr = nullptr;
  hr = (*lib)->GetLibAttr(&attr);
  if (FAILED(hr)) return hr;
  *attributes = *attr;
  (*lib)->ReleaseTLibAttr(attr);
  return S_OK;
}

}  // namespace

HRESULT RegisterModuleTypeLib(bool perUser) noexcept {
  return ComGuardedCall([perUser] {
    ComPtr<ITypeLib> lib;
    TLIBATTR attr{};
    HRESULT hr = ModuleLibrary(&lib, &attr);
    if (FAILED(hr)) return hr;
    std::wstring path = ComCodeModulePath();
    if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
    // The help folder is written on every registration, so that one made from another
    // folder (dist/, then the package's) never leaves the old one behind.
    std::wstring helpFolder = TypeLibHelpFolder(lib.Get(), path);
    wchar_t* help = helpFolder.empty() ? nullptr : &helpFolder[0];
    const auto forUser = PerUserFunction<RegisterForUser>(perUser, "RegisterTypeLibForUser");
    hr = forUser != nullptr ? forUser(lib.Get(), &path[0], help)
                            : RegisterTypeLib(lib.Get(), &path[0], help);
    if (FAILED(hr)) return hr;
    // The neutral entry goes below the root the library's own registration used: the
    // user's classes when the per-user function did it, the machine's otherwise.
    ClassesRootKey root;
    hr = root.Open(forUser != nullptr);
    if (FAILED(hr)) return hr;
    return TypeLibNeutralLocaleKey(root.Get(), attr).Write(path);
  });
}

// Every step runs whatever an earlier one gave, and the first failure is returned. The
// system's unregistration goes first, so that it still finds the library through the
// neutral entry when the library's own locale's entry is gone. Whenever it fails,
// whatever the cause (with every entry of the library gone it cannot load the library),
// what it wrote for the interfaces whose keys still name this library is taken here
// without it, in both registry views (TypeLibInterfaceKeys).
HRESULT UnregisterModuleTypeLib(bool perUser) noexcept {
  return ComGuardedCall([perUser] {
    ComPtr<ITypeLib> lib;
    TLIBATTR attr{};
    HRESULT hr = ModuleLibrary(&lib, &attr);
    if (FAILED(hr)) return hr;
    const std::wstring path = ComCodeModulePath();
    if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
    const auto forUser = PerUserFunction<UnregisterForUser>(perUser, "UnRegisterTypeLibForUser");
    ClassesRootKey root;
    hr = root.Open(forUser != nullptr);
    if (FAILED(hr)) return hr;
    const TypeLibNeutralLocaleKey neutral(root.Get(), attr);
    const auto unregister = forUser != nullptr ? forUser : &UnRegisterTypeLib;
    ComFirstFailure first;
    const HRESULT system =
        unregister(attr.guid, attr.wMajorVerNum, attr.wMinorVerNum, attr.lcid, attr.syskind);
    first.Keep(system);
    if (FAILED(system)) first.Keep(TypeLibInterfaceKeys(root.Get(), lib.Get()).RemoveOwn());
    first.Keep(neutral.Remove(path));
    first.Keep(neutral.RemoveUnusedVersion());
    return first.Result();
  });
}
