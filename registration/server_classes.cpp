/*
 * Creates COM objects of classes that are looked up by name in a registered type library. Load
 * goes from the store class's registry entry to a library identifier, from there to the highest
 * version registered under it, and loads that version. The object keeps the library, and Create
 * resolves the class name against it on each call before it asks COM for an instance. A missing
 * key, version or class leaves as a ComCallError whose text names what was looked for.
 */
#include "registration/server_classes.h"

#include <oleauto.h>

#include <cwchar>

#include "platform/com_support/com_bstr.h"
#include "registration/com_call_error.h"

namespace registration {

const CLSID kStoreClass = {0xEBC90D48, 0x10D2, 0x4E40, {0xAE, 0x35, 0xC9, 0x93, 0xE1, 0x27, 0xB8, 0x15}};

namespace {

constexpr wchar_t kStoreClassTypeLibKey[] = L"CLSID\\{EBC90D48-10D2-4E40-AE35-C993E127B815}\\TypeLib";

// The buffer takes 255 characters and the terminator; a longer value makes RegGetValueW fail with
// ERROR_MORE_DATA, which is thrown just as a missing key is.
std::wstring ReadDefaultValue(const std::wstring& path) {
  wchar_t buffer[256];
  DWORD bytes = sizeof buffer;
  const LSTATUS status =
      RegGetValueW(HKEY_CLASSES_ROOT, path.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, buffer, &bytes);
  if (status != ERROR_SUCCESS) {
    throw ComCallError{HRESULT_FROM_WIN32(status), "HKEY_CLASSES_ROOT\\" + Utf8(path) + ": " +
                                                       ErrorTextOf(HRESULT_FROM_WIN32(status))};
  }
  return buffer;
}

struct Version {
  unsigned short major = 0;
  unsigned short minor = 0;
  // Tells "nothing seen yet" from a real version 0.0.
  bool found = false;
};

// The highest "major.minor" (hexadecimal) subkey of the library's key.
Version HighestVersion(const std::wstring& libraryKey) {
  HKEY key = nullptr;
  const LSTATUS status = RegOpenKeyExW(HKEY_CLASSES_ROOT, libraryKey.c_str(), 0, KEY_READ, &key);
  if (status != ERROR_SUCCESS) {
    throw ComCallError{HRESULT_FROM_WIN32(status), "HKEY_CLASSES_ROOT\\" + Utf8(libraryKey) + ": " +
                                                       ErrorTextOf(HRESULT_FROM_WIN32(status))};
  }
  Version best;
  wchar_t name[256];
  for (DWORD index = 0;; ++index) {
    // RegEnumKeyExW overwrites this with the length of the name it returns, so it is set back to
    // the full size for each subkey.
    DWORD length = 256;
    if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    wchar_t* end = nullptr;
    const unsigned long major = std::wcstoul(name, &end, 16);
    // Both halves must be whole hexadecimal numbers that fit 16 bits: "1.a" reads as 1 and 10 and
    // so beats "1.9", while a name without a dot is passed over.
    if (end == name || *end != L'.' || major > 0xFFFF) continue;
    wchar_t* start = end + 1;
    const unsigned long minor = std::wcstoul(start, &end, 16);
    if (end == start || *end != L'\0' || minor > 0xFFFF) continue;
    if (!best.found || major > best.major || (major == best.major && minor > best.minor)) {
      best = {static_cast<unsigned short>(major), static_cast<unsigned short>(minor), true};
    }
  }
  // Closed before the throw below, so the key handle is released on that path too.
  RegCloseKey(key);
  if (!best.found) throw ComCallError{TYPE_E_LIBNOTREGISTERED, Utf8(libraryKey) + " names no version"};
  return best;
}

}  // namespace

ServerClasses ServerClasses::Load() {
  const std::wstring libraryText = ReadDefaultValue(kStoreClassTypeLibKey);
  GUID libraryId;
  HRESULT hr = CLSIDFromString(libraryText.c_str(), &libraryId);
  if (FAILED(hr)) throw ComCallError{hr, "the store class names no type library: " + Utf8(libraryText)};
  const Version version = HighestVersion(L"TypeLib\\" + libraryText);
  ComPtr<ITypeLib> library;
  hr = LoadRegTypeLib(libraryId, version.major, version.minor, 0, library.Out());
  if (FAILED(hr)) throw ComCallError{hr, "loading the type library " + Utf8(libraryText) + ": " + ErrorTextOf(hr)};
  return ServerClasses(std::move(library));
}

// Walks the library's type descriptions and takes the first coclass of that name. The comparison
// is case-sensitive, and an interface that shares the name is skipped because of its kind.
CLSID ServerClasses::ClassNamed(const wchar_t* name) const {
  const UINT count = library_->GetTypeInfoCount();
  for (UINT index = 0; index < count; ++index) {
    TYPEKIND kind;
    if (FAILED(library_->GetTypeInfoType(index, &kind)) || kind != TKIND_COCLASS) continue;
    ComBstr typeName;
    if (FAILED(library_->GetDocumentation(static_cast<INT>(index), typeName.Out(), nullptr, nullptr, nullptr))) {
      continue;
    }
    if (typeName.Get() == nullptr || std::wcscmp(typeName.Get(), name) != 0) continue;
    ComPtr<ITypeInfo> info;
    ThrowIfFailed(library_->GetTypeInfo(index, info.Out()));
    TYPEATTR* attributes = nullptr;
    ThrowIfFailed(info->GetTypeAttr(&attributes));
    // The attributes belong to the type description and are handed back on the next line, so the
    // identifier is copied out first.
    const CLSID found = attributes->guid;
    info->ReleaseTypeAttr(attributes);
    return found;
  }
  throw ComCallError{TYPE_E_ELEMENTNOTFOUND, "the server's type library has no class " + Utf8(name)};
}

DispatchObject ServerClasses::Create(const wchar_t* name) const {
  const CLSID classId = ClassNamed(name);
  ComPtr<IDispatch> object;
  const HRESULT hr =
      CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch, object.OutVoid());
  if (FAILED(hr)) throw ComCallError{hr, "creating an object of the class " + Utf8(name) + ": " + ErrorTextOf(hr)};
  return DispatchObject(std::move(object));
}

}  // namespace registration
