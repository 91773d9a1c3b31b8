#include "platform/com_support/com_type_lib_interface_keys.h"

#include <objbase.h>

#include <cwchar>
#include <string>

#include "platform/com_support/com_first_failure.h"
#include "platform/com_support/com_ptr.h"
#include "platform/com_support/com_registry_key.h"
#include "platform/com_support/com_strings.h"

namespace {

std::wstring GuidText(const GUID& guid) {
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

// A text value of `path`; false when there is none.
bool ReadText(HKEY root, const std::wstring& path, const wchar_t* name, std::wstring* text) {
  wchar_t buffer[64] = {};
  DWORD bytes = sizeof buffer;
  if (RegGetValueW(root, path.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &bytes) !=
      ERROR_SUCCESS) {
    return false;
  }
  *text = buffer;
  return true;
}

// The interface's TypeLib key names the library `attr` describes: its identifier, in any
// case, and its version when the key names one.
bool NamesLibrary(HKEY classes, const std::wstring& interfaceKey, const TLIBATTR& attr) {
  const std::wstring typeLibKey = interfaceKey + L"\\TypeLib";
  std::wstring named;
  GUID guid{};
  if (!ReadText(classes, typeLibKey, nullptr, &named) ||
      FAILED(CLSIDFromString(named.c_str(), &guid)) || !IsEqualGUID(guid, attr.guid)) {
    return false;
  }
  std::wstring version;
  if (!ReadText(classes, typeLibKey, L"Version", &version)) return true;
  wchar_t ours[16] = {};
  swprintf(ours, 16, L"%x.%x", attr.wMajorVerNum, attr.wMinorVerNum);
  return SameTextIgnoringCase(version, ours);
}

// The interface's identifier, for the kinds of type the system registers keys for.
bool InterfaceId(ITypeLib* library, UINT index, IID* iid) {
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
  *iid = attr->guid;
  info->ReleaseTypeAttr(attr);
  return true;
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
    if (!InterfaceId(library_, i, &iid)) continue;
    const std::wstring key = L"Interface\\" + GuidText(iid);
    if (NamesLibrary(classes_, key, attr)) {
      first.Keep(RegistryRemovalResult(RegDeleteTreeW(classes_, key.c_str())));
    }
  }
  return first.Result();
}
