#include "platform/com_support/com_type_lib_neutral_locale_key.h"

#include <objbase.h>

#include <cwchar>

#include "platform/com_support/com_created_registry_keys.h"
#include "platform/com_support/com_registry_key.h"
#include "platform/com_support/com_same_file.h"
#include "platform/com_support/com_strings.h"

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

LONG SetDefaultText(HKEY key, const std::wstring& text) {
  const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        bytes);
}

// No value in the key but its default one (when there is any).
bool OnlyDefaultValue(HKEY key) {
  DWORD subkeys = 0, values = 0;
  if (RegistryKeyContent(key, &subkeys, &values) != ERROR_SUCCESS || values > 1) return false;
  return values == 0 ||
         RegQueryValueExW(key, nullptr, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// A key of a version key that names no file: FLAGS or HELPDIR with at most its default
// value, or any other key (a locale key whose entries are gone) holding nothing.
bool NamesNoFileBelow(HKEY version, const wchar_t* name) {
  ComRegistryKey key;
  DWORD subkeys = 0, values = 0;
  if (RegOpenKeyExW(version, name, 0, KEY_READ, key.Out()) != ERROR_SUCCESS ||
      RegistryKeyContent(key.Get(), &subkeys, &values) != ERROR_SUCCESS || subkeys != 0) {
    return false;
  }
  const bool described =
      SameTextIgnoringCase(name, L"FLAGS") || SameTextIgnoringCase(name, L"HELPDIR");
  return described ? OnlyDefaultValue(key.Get()) : values == 0;
}

// What the system's registration writes in a version key, with no locale entry left:
// the library's name, FLAGS and HELPDIR, and locale keys that name nothing.
bool NamesNoFile(HKEY classes, const std::wstring& versionKey) {
  ComRegistryKey version;
  if (RegOpenKeyExW(classes, versionKey.c_str(), 0, KEY_READ, version.Out()) != ERROR_SUCCESS ||
      !OnlyDefaultValue(version.Get())) {
    return false;
  }
  wchar_t name[256];
  for (DWORD i = 0;; ++i) {
    DWORD length = 256;
    const LONG status =
        RegEnumKeyExW(version.Get(), i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) return true;
    if (status != ERROR_SUCCESS || !NamesNoFileBelow(version.Get(), name)) return false;
  }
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
  if (NamesAnotherExistingFile(file)) return S_OK;
  ComCreatedRegistryKeys made(classes_);
  ComRegistryKey entry;
  HRESULT hr = made.Create(entryKey_, KEY_SET_VALUE, &entry);
  if (SUCCEEDED(hr)) hr = RegistryResult(SetDefaultText(entry.Get(), file));
  entry.Close();
  // Without its value the entry names nothing, and would keep the library's keys alive
  // after the system's unregistration.
  if (FAILED(hr)) made.RemoveEmpty();
  return hr;
}

bool TypeLibNeutralLocaleKey::NamesAnotherExistingFile(const std::wstring& file) const {
  const std::wstring named = DefaultText(classes_, entryKey_);
  return !named.empty() && !NamesSameFile(named, file) && !NamesMissingFile(named);
}

HRESULT TypeLibNeutralLocaleKey::Remove(const std::wstring& file) const {
  if (Neutral() || entryKey_.empty()) return S_OK;
  const std::wstring named = DefaultText(classes_, entryKey_);
  if (!named.empty() && NamesSameFile(named, file)) {
    const HRESULT hr = RegistryRemovalResult(RegDeleteKeyW(classes_, entryKey_.c_str()));
    if (FAILED(hr)) return hr;
  }
  return DeleteRegistryKeysIfEmpty(classes_, {entryKey_, localeKey_});
}

HRESULT TypeLibNeutralLocaleKey::RemoveUnusedVersion() const {
  if (NamesNoFile(classes_, versionKey_)) {
    const HRESULT hr = RegistryRemovalResult(RegDeleteTreeW(classes_, versionKey_.c_str()));
    if (FAILED(hr)) return hr;
  }
  return DeleteRegistryKeysIfEmpty(classes_, {libraryKey_});
}
