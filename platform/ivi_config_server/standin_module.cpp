/*
 * Holds the state that the DLL's objects share and the small helpers their methods return through.
 * The reference count and the item lock exist once per loaded DLL. Type information is reached
 * from the DLL's own handle, through its file name, to the type library stored in that file. The
 * text helpers convert between UTF-8 store texts and the UTF-16 of COM.
 */
#include "platform/ivi_config_server/standin_module.h"

#include <oleauto.h>

#include <atomic>
#include <new>

#include "platform/com_support/com_ptr.h"
#include "platform/com_support/critical_section.h"
#include "platform/com_support/com_strings.h"

namespace {

std::atomic<long> moduleReferences{0};

}  // namespace

void AddModuleReference() { ++moduleReferences; }
void ReleaseModuleReference() { --moduleReferences; }
bool ModuleIsInUse() { return moduleReferences.load() != 0; }

CriticalSection& StoreItemLock() {
  static CriticalSection lock;
  return lock;
}

HMODULE StandInModule() {
  HMODULE module = nullptr;
  // An address inside this DLL selects it rather than the host program, and the unchanged count
  // means the handle is borrowed: callers must not free it.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&StandInModule), &module);
  return module;
}

HRESULT GetStandInTypeInfo(REFIID iid, ITypeInfo** info) {
  *info = nullptr;
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(StandInModule(), path, MAX_PATH);
  // A path that does not fit is cut and reported as MAX_PATH (260), so 259 characters is the
  // longest accepted.
  if (length == 0 || length >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  // The system keeps a loaded library while references to it live, so the objects that
  // hold type information share one load.
  ComPtr<ITypeLib> library;
  const HRESULT hr = LoadTypeLibEx(path, REGKIND_NONE, library.Out());
  if (FAILED(hr)) return hr;
  return library->GetTypeInfoOfGuid(iid, info);
}

HRESULT StoreError(HRESULT hr, const std::wstring& description) {
  ComPtr<ICreateErrorInfo> create;
  // Failing to build the error object loses only the description; the caller still gets hr.
  if (FAILED(CreateErrorInfo(create.Out()))) return hr;
  create->SetSource(const_cast<wchar_t*>(L"IviConfigServerStandIn"));
  create->SetDescription(const_cast<wchar_t*>(description.c_str()));
  ComPtr<IErrorInfo> info;
  if (SUCCEEDED(create.As(&info))) SetErrorInfo(0, info.Get());
  return hr;
}

std::wstring Utf8ToWide(const std::string& text) { return NarrowToWide(text, CP_UTF8); }

std::string WideToUtf8(const wchar_t* text, size_t length) {
  return WideToNarrow(text, length, CP_UTF8);
}

HRESULT ReturnText(const std::string& text, BSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // The conversion allocates, and its exception must not cross a COM call; *out is already null by
  // then.
  try {
    *out = NarrowToBstr(text, CP_UTF8);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT ReturnBool(bool value, VARIANT_BOOL* out) {
  if (out == nullptr) return E_POINTER;
  *out = value ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}
