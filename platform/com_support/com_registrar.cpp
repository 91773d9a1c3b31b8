/*
 * Writes the keys and values of a registry script below a root key, or takes them out again.
 * RunResource loads the text from a module's resource and passes it to Run, which parses it, fills
 * in the replacement words and walks the resulting key tree. RegisterKey and UnregisterKey
 * recurse, each level passing its own open handle as the parent of the next. ClassesRootKey
 * supplies a root for that walk; the registrar only borrows the handle, so the root must stay open
 * while scripts run.
 */
#include "platform/com_support/com_registrar.h"

#include <objbase.h>

#include <cctype>
#include <utility>

#include "platform/com_support/com_exception_guard.h"
#include "platform/com_support/com_first_failure.h"
#include "platform/com_support/com_registry_key.h"
#include "platform/com_support/com_strings.h"

namespace {

// Handles opened with this become the parent of the next level, where RegDeleteTreeW needs DELETE
// besides the rights to query and enumerate.
constexpr REGSAM kAccess = KEY_READ | KEY_WRITE | DELETE;

std::wstring Wide(const std::string& utf8) { return NarrowToWide(utf8, CP_UTF8); }

HRESULT WriteValue(HKEY key, const RegistryValue& value) {
  const std::wstring name = Wide(value.name);
  if (value.type == RegistryValue::Type::kDword) {
    const DWORD number = value.number;
    return RegistryResult(RegSetValueExW(key, name.c_str(), 0, REG_DWORD,
                                         reinterpret_cast<const BYTE*>(&number), sizeof number));
  }
  const std::wstring text = Wide(value.text);
  // The size is in bytes and counts the terminating null, as REG_SZ data requires: "AB" gives (2 +
  // 1) * 2 = 6.
  const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  return RegistryResult(RegSetValueExW(key, name.c_str(), 0, REG_SZ,
                                       reinterpret_cast<const BYTE*>(text.c_str()), bytes));
}

HRESULT RegisterKey(HKEY parent, const RegistryKey& key) {
  const std::wstring name = Wide(key.name);
  // The old tree must go before the key is made again; otherwise values and subkeys that the
  // script does not name would survive.
  if (key.mode == RegistryKeyMode::kReplace) {
    const HRESULT removed = RegistryRemovalResult(RegDeleteTreeW(parent, name.c_str()));
    if (FAILED(removed)) return removed;
  }
  ComRegistryKey handle;
  // Opens the key if it exists, so in the other modes whatever it already holds stays, apart from
  // values the script overwrites.
  HRESULT hr = RegistryResult(RegCreateKeyExW(parent, name.c_str(), 0, nullptr,
                                              REG_OPTION_NON_VOLATILE, kAccess, nullptr,
                                              handle.Out(), nullptr));
  for (auto value = key.values.begin(); SUCCEEDED(hr) && value != key.values.end(); ++value) {
    hr = WriteValue(handle.Get(), *value);
  }
  for (auto sub = key.keys.begin(); SUCCEEDED(hr) && sub != key.keys.end(); ++sub) {
    hr = RegisterKey(handle.Get(), *sub);
  }
  return hr;
}

HRESULT UnregisterKey(HKEY parent, const RegistryKey& key) {
  const std::wstring name = Wide(key.name);
  // The whole tree goes, including anything added below the key since registration.
  if (key.mode == RegistryKeyMode::kReplace) {
    return RegistryRemovalResult(RegDeleteTreeW(parent, name.c_str()));
  }
  ComRegistryKey handle;
  const LONG opened = RegOpenKeyExW(parent, name.c_str(), 0, kAccess, handle.Out());
  // With the key gone, nothing below it is left to take back, so a repeated unregistration
  // succeeds here.
  if (opened == ERROR_FILE_NOT_FOUND) return S_OK;
  if (opened != ERROR_SUCCESS) return RegistryResult(opened);
  ComFirstFailure first;
  // Subkeys and values go before the emptiness test below, which would otherwise still find the
  // script's own entries and keep the key.
  for (auto sub = key.keys.rbegin(); sub != key.keys.rend(); ++sub) {
    first.Keep(UnregisterKey(handle.Get(), *sub));
  }
  for (auto value = key.values.rbegin(); value != key.values.rend(); ++value) {
    first.Keep(RegistryRemovalResult(RegDeleteValueW(handle.Get(), Wide(value->name).c_str())));
  }
  // A kNormal key that still holds something, perhaps another program's, is kept. The handle is
  // closed first because Windows only marks a key for deletion while a handle to it is open.
  if (key.mode == RegistryKeyMode::kNormal && RegistryKeyIsEmpty(handle.Get())) {
    handle.Close();
    first.Keep(RegistryRemovalResult(RegDeleteKeyW(parent, name.c_str())));
  }
  return first.Result();
}

// Resource texts may start with a UTF-8 byte-order mark and end in padding zeros.
std::string ScriptText(const char* data, DWORD size) {
  // Built from the size because resource data need not end in a null.
  std::string text(data, size);
  while (!text.empty() && text.back() == '\0') text.pop_back();
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  return text;
}

}  // namespace

ComRegistrar::ComRegistrar(HKEY root, RegistryReplacements words)
    : root_(root), words_(std::move(words)) {}

HRESULT ComRegistrar::Run(const std::string& text, bool install) noexcept {
  return ComGuardedCall([&]() -> HRESULT {
    errorMessage_.clear();
    RegistryScript script;
    RegistryScriptError error;
    // Parsing and expansion both finish before the first registry call, so a script with an error
    // in its last line changes nothing.
    if (!ParseRegistryScript(text, &script, &error)) {
      errorMessage_ = "line " + std::to_string(error.line) + ", column " +
                      std::to_string(error.column) + ": " + error.message;
      return HRESULT_FROM_WIN32(ERROR_BAD_FORMAT);
    }
    RegistryScript expanded;
    if (!ExpandRegistryScript(script, words_, &expanded, &errorMessage_)) {
      return HRESULT_FROM_WIN32(ERROR_BAD_FORMAT);
    }
    HRESULT first = S_OK;
    for (const RegistryKey& key : expanded.keys) {
      const HRESULT hr = install ? RegisterKey(root_, key) : UnregisterKey(root_, key);
      if (FAILED(hr) && SUCCEEDED(first)) first = hr;
      // Installing stops at the first failed top-level key; removal goes on through the rest and
      // still returns the first failure.
      if (FAILED(first) && install) break;
    }
    return first;
  });
}

HRESULT ComRegistrar::RunResource(HMODULE module, UINT resourceId, bool install) noexcept {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(resourceId), L"REGISTRY");
  HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr) {
    // Read straight after the lookup, before another call can replace it; the fallback keeps a
    // missing resource from being returned as success when no error code was set.
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error)
                                  : HRESULT_FROM_WIN32(ERROR_RESOURCE_DATA_NOT_FOUND);
  }
  const DWORD size = SizeofResource(module, found);
  // ScriptText allocates outside the guard inside Run, and an exception leaving this noexcept
  // method would end the process.
  return ComGuardedCall([&] {
    return Run(ScriptText(static_cast<const char*>(data), size), install);
  });
}

ClassesRootKey::~ClassesRootKey() {
  if (owned_) RegCloseKey(key_);
}

HRESULT ClassesRootKey::Open(bool perUser) {
  // Opening again first gives up a key opened earlier; owned_ keeps the predefined
  // HKEY_CLASSES_ROOT from being closed here or in the destructor.
  if (owned_) RegCloseKey(key_);
  key_ = nullptr;
  owned_ = false;
  if (!perUser) {
    key_ = HKEY_CLASSES_ROOT;
    return S_OK;
  }
  const LONG status = RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, nullptr,
                                      REG_OPTION_NON_VOLATILE, kAccess, nullptr, &key_, nullptr);
  if (status != ERROR_SUCCESS) {
    key_ = nullptr;
    return RegistryResult(status);
  }
  owned_ = true;
  return S_OK;
}

std::string GuidRegistryText(const GUID& guid) {
  // The text form takes 38 characters and a null, 39 in all, so 40 is enough; they are all ASCII,
  // so narrowing them loses nothing.
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, 40);
  std::string result;
  for (const wchar_t* c = text; *c != L'\0'; ++c) {
    result.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*c))));
  }
  return result;
}
