#include "platform/com_support/com_type_lib_interface_keys.h"

#include <objbase.h>

#include <cwchar>
#include <string>

#include "platform/com_support/com_first_failure.h"
#include "platform/com_support/com_ptr.h"
#include "platform/com_support/com_registry_key.h"
#include "platform/com_support/com_strings.h"

namespace {

// The system's registration writes an interface's keys in the process's own view (the
// 64-bit one, as this code is built) and again in the 32-bit one (below Wow6432Node), so
// that 32-bit clients marshal it too. The own view is asked for as the system asks for it,
// with no view flag: with one, a classes root that the process has sent elsewhere
// (RegOverridePredefKey) is passed by.
const REGSAM kViews[] = {0, KEY_WOW64_32KEY};

// The subkeys the system writes in an interface's key; TypeLib, which tells whose they
// are, goes last, so that a removal cut short is found again by the next.
const wchar_t* const kSystemSubkeys[] = {L"ProxyStubClsid", L"ProxyStubClsid32", L"TypeLib"};

std::wstring GuidText(const GUID& guid) {
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

// A text value of the key's subkey `path`; false when there is none.
bool ReadText(HKEY key, const wchar_t* path, const wchar_t* name, std::wstring* text) {
  wchar_t buffer[64] = {};
  DWORD bytes = sizeof buffer;
  if (RegGetValueW(key, path, name, RRF_RT_REG_SZ, nullptr, buffer, &bytes) != ERROR_SUCCESS) {
    return false;
  }
  *text = buffer;
  return true;
}

// The interface's TypeLib key names the library `attr` describes: its identifier, in any
// case, and its version when the key names one.
bool NamesLibrary(HKEY interfaceKey, const TLIBATTR& attr) {
  std::wstring named;
  GUID guid{};
  if (!ReadText(interfaceKey, L"TypeLib", nullptr, &named) ||
      FAILED(CLSIDFromString(named.c_str(), &guid)) || !IsEqualGUID(guid, attr.guid)) {
    return false;
  }
  std::wstring version;
  if (!ReadText(interfaceKey, L"TypeLib", L"Version", &version)) return true;
  wchar_t ours[16] = {};
  swprintf(ours, 16, L"%x.%x", attr.wMajorVerNum, attr.wMinorVerNum);
  return SameTextIgnoringCase(version, ours);
}

// No subkey and no value but the default one is left in the key.
bool HoldsOnlyItsName(HKEY key) {
  DWORD subkeys = 0, values = 0;
  if (RegistryKeyContent(key, &subkeys, &values) != ERROR_SUCCESS || subkeys != 0) return false;
  return values == 0 ||
         (values == 1 &&
          RegQueryValueExW(key, nullptr, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS);
}

// The type's identifier, when the system registers keys for it: an interface marked for
// automation, or a dispatch interface (a dual interface is listed as one).
bool RegisteredInterfaceId(ITypeLib* library, UINT index, IID* iid) {
  TYPEKIND kind = TKIND_MAX;
  if (FAILED(library->GetTypeInfoType(index, &kind)) ||
      (kind != TKIND_INTERFACE && kind != TKIND_DISPATCH)) {
    return false;
  }
  ComPtr<ITypeInfo> info;
  TYPEATTR* attr = nullptr;
  if (FAILED(library->GetTypeInfo(index, info.Out())) || FAILED(info->GetTypeAttr(&attr))) {
    return false;
  }
  const bool registered = kind == TKIND_DISPATCH || (attr->wTypeFlags & TYPEFLAG_FOLEAUTOMATION);
  *iid = attr->guid;
  info->ReleaseTypeAttr(attr);
  return registered;
}

}  // namespace

TypeLibInterfaceKeys::TypeLibInterfaceKeys(HKEY classes, ITypeLib* library)
    : classes_(classes), library_(library) {}

HRESULT TypeLibInterfaceKeys::RemoveOwn() const {
  TLIBATTR* found = nullptr;
  HRESULT hr = library_->GetLibAttr(&found);
  if (FAILED(hr)) return hr;
  const TLIBATTR attr = *found;
  library_->ReleaseTLibAttr(found);
  ComFirstFailure first;
  const UINT count = library_->GetTypeInfoCount();
  for (UINT i = 0; i < count; ++i) {
    IID iid{};
    if (!RegisteredInterfaceId(library_, i, &iid)) continue;
    for (const REGSAM view : kViews) first.Keep(RemoveOwnInView(iid, attr, view));
  }
  return first.Result();
}

HRESULT TypeLibInterfaceKeys::RemoveOwnInView(const IID& iid, const TLIBATTR& attr,
                                              REGSAM view) const {
  const std::wstring path = L"Interface\\" + GuidText(iid);
  ComRegistryKey key;
  const LONG opened = RegOpenKeyExW(classes_, path.c_str(), 0, KEY_READ | view, key.Out());
  if (opened != ERROR_SUCCESS) return RegistryRemovalResult(opened);
  if (!NamesLibrary(key.Get(), attr)) return S_OK;
  for (const wchar_t* subkey : kSystemSubkeys) {
    const HRESULT hr = RegistryRemovalResult(RegDeleteKeyExW(key.Get(), subkey, view, 0));
    if (FAILED(hr)) return hr;
  }
  if (!HoldsOnlyItsName(key.Get())) return S_OK;
  key.Close();
  return RegistryRemovalResult(RegDeleteKeyExW(classes_, path.c_str(), view, 0));
}
