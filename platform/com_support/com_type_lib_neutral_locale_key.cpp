#include "platform/com_support/com_type_lib_neutral_locale_key.h"

#include <objbase.h>

#include <cwchar>

#include "platform/com_support/com_registry_key.h"
#include "platform/com_support/com_same_file.h"

namespace {

struct PlatformName {
  SYSKIND kind;
  const wchar_t* name;
};
const PlatformName kPlatformNames[] = {
    {SYS_WIN16, L"win16"}, {SYS_WIN32, L"win32"}, {SYS_MAC, L"mac"}, {SYS_WIN64, L"win64"}};

const wchar_t* PlatformKeyName(SYSKIND kind) {
  for (const PlatformName& platform : kPlatformNames)
    if (platform.kind == kind) return platform.name;
  return nullptr;
}

HRESULT FromStatus(LONG status) {
  return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(status));
}

// The key's default text; empty when the key or the value is missing or not a text.
std::wstring DefaultText(HKEY root, const std::wstring& path) {
  DWORD bytes = 0;
  if (RegGetValueW(root, path.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
          ERROR_SUCCESS ||
      bytes < sizeof(wchar_t)) {
    return std::wstring();
  }
  std::wstring text(bytes / sizeof(wchar_t), L'\0');
  if (RegGetValueW(root, path.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, &text[0], &bytes) !=
      ERROR_SUCCESS) {
    return std::wstring();
  }
  text.resize(wcsnlen(text.c_str(), text.size()));
  return text;
}

}  // namespace

TypeLibNeutralLocaleKey::TypeLibNeutralLocaleKey(HKEY classes, const TLIBATTR& library)
    : classes_(classes), locale_(library.lcid) {
  wchar_t guid[40] = {};
  StringFromGUID2(library.guid, guid, 40);
  wchar_t version[16] = {};
  swprintf(version, 16, L"%x.%x", library.wMajorVerNum, library.wMinorVerNum);
  libraryKey_ = std::wstring(L"TypeLib\\") + guid;
  versionKey_ = libraryKey_ + L"\\" + version;
  localeKey_ = versionKey_ + L"\\0";
  const wchar_t* platform = PlatformKeyName(library.syskind);
  if (platform != nullptr) entryKey_ = localeKey_ + L"\\" + platform;
}

HRESULT TypeLibNeutralLocaleKey::Write(const std::wstring& file) const {
  if (Neutral()) return S_OK;
  if (entryKey_.empty()) return E_INVALIDARG;
  const HRESULT hr = WriteEntry(file);
  // The entry's key is made before its value: without the value it names nothing, and
  // would keep the library's keys alive after the system's unregistration.
  if (FAILED(hr)) RemoveEmptyEntry();
  return hr;
}

HRESULT TypeLibNeutralLocaleKey::WriteEntry(const std::wstring& file) const {
  ComRegistryKey key;
  HRESULT hr = FromStatus(RegCreateKeyExW(classes_, entryKey_.c_str(), 0, nullptr,
                                          REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key.Out(),
                                          nullptr));
  if (FAILED(hr)) return hr;
  const DWORD bytes = static_cast<DWORD>((file.size() + 1) * sizeof(wchar_t));
  return FromStatus(RegSetValueExW(key.Get(), nullptr, 0, REG_SZ,
                                   reinterpret_cast<const BYTE*>(file.c_str()), bytes));
}

HRESULT TypeLibNeutralLocaleKey::Remove(const std::wstring& file) const {
  if (Neutral() || entryKey_.empty()) return S_OK;
  const std::wstring named = DefaultText(classes_, entryKey_);
  if (!named.empty() && NamesSameFile(named, file)) {
    const LONG deleted = RegDeleteKeyW(classes_, entryKey_.c_str());
    if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND) return FromStatus(deleted);
  }
  return RemoveEmptyEntry();
}

HRESULT TypeLibNeutralLocaleKey::RemoveEmptyEntry() const {
  const HRESULT hr = FromStatus(DeleteRegistryKeyIfEmpty(classes_, entryKey_));
  if (FAILED(hr)) return hr;
  return FromStatus(DeleteRegistryKeyIfEmpty(classes_, localeKey_));
}

HRESULT TypeLibNeutralLocaleKey::RemoveEmptyParents() const {
  const HRESULT hr = FromStatus(DeleteRegistryKeyIfEmpty(classes_, versionKey_));
  if (FAILED(hr)) return hr;
  return FromStatus(DeleteRegistryKeyIfEmpty(classes_, libraryKey_));
}
