/*
 * Claims, writes and removes the registry entries that let COM create the store class from this
 * module. Both registration and removal first ask FindStoreClassHolder who holds the class key,
 * and change nothing when another server does. Removal goes entry by entry, comparing the
 * description and library id with what registration writes, and deletes a key only once it is
 * empty. The checks and the writes are separate registry calls, so nothing here makes them one
 * atomic step.
 */
#include "platform/ivi_config_server/class_registration.h"

#include <objbase.h>
#include <olectl.h>

#include <vector>

#include "ivi_config_server.h"
#include "platform/com_support/com_registry_key.h"
#include "platform/com_support/com_same_file.h"
#include "platform/com_support/com_strings.h"

namespace {

constexpr wchar_t kServerKey[] = L"InprocServer32";
constexpr wchar_t kThreadingModel[] = L"ThreadingModel";
// Registration writes this text and RemoveDescription compares against it, so after a change here,
// descriptions written earlier are no longer recognised and stay behind.
constexpr wchar_t kDescription[] = L"IVI Configuration Store (stand-in)";
constexpr wchar_t kTypeLibKey[] = L"TypeLib";

std::wstring LibraryId() {
  // A GUID in braces takes 38 characters plus the terminator, so 40 is enough.
  wchar_t libid[40];
  StringFromGUID2(LIBID_IviConfigServerStandIn, libid, 40);
  return libid;
}

std::wstring ClassKeyPath() {
  wchar_t clsid[40];
  StringFromGUID2(CLSID_IviConfigStore, clsid, 40);
  return std::wstring(L"CLSID\\") + clsid;
}

// kMissing means the value does not exist; kOther covers a wrong type or a failed read, which
// callers must not take for an empty value.
enum class ValueKind { kMissing, kText, kOther };

// A value as text, environment references of an expandable string expanded.
ValueKind ReadText(HKEY key, const wchar_t* name, std::wstring* text) {
  text->clear();
  DWORD type = 0;
  DWORD bytes = 0;
  // The first query fetches only type and size; the second reads the data.
  LONG result = RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes);
  if (result == ERROR_FILE_NOT_FOUND) return ValueKind::kMissing;
  if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return ValueKind::kOther;
  // Registry strings may be stored without a terminator. The extra zeroed element supplies one: 10
  // bytes give 6 elements, the last left at zero.
  std::vector<wchar_t> data(bytes / sizeof(wchar_t) + 1, L'\0');
  result = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &bytes);
  if (result != ERROR_SUCCESS) return ValueKind::kOther;
  std::wstring raw(data.data());
  if (type == REG_SZ) {
    *text = raw;
    return ValueKind::kText;
  }
  // With no buffer, the call returns the length needed, terminator included, or 0 on failure.
  const DWORD size = ExpandEnvironmentStringsW(raw.c_str(), nullptr, 0);
  std::vector<wchar_t> expanded(size + 1, L'\0');
  if (size == 0 || ExpandEnvironmentStringsW(raw.c_str(), expanded.data(), size) == 0) return ValueKind::kOther;
  *text = expanded.data();
  return ValueKind::kText;
}

// True when the key has only the names allowed: values and subkeys.
bool HoldsOnly(HKEY key, const std::vector<std::wstring>& values, const std::vector<std::wstring>& subkeys) {
  const auto allowed = [](const std::vector<std::wstring>& names, const wchar_t* name) {
    for (const std::wstring& n : names) {
      if (SameTextIgnoringCase(n, name)) return true;
    }
    return false;
  };
  wchar_t name[256];
  // Enumeration reports a key's default value under an empty name, which is why callers list L""
  // among the allowed values.
  for (DWORD i = 0;; ++i) {
    DWORD length = 256;
    const LONG result = RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_NO_MORE_ITEMS) break;
    // A name that cannot be read counts as foreign, so doubt makes the key look occupied.
    if (result != ERROR_SUCCESS || !allowed(values, name)) return false;
  }
  for (DWORD i = 0;; ++i) {
    DWORD length = 256;
    const LONG result = RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS || !allowed(subkeys, name)) return false;
  }
  return true;
}

// A class key that names no server: at most its description and an InprocServer32 key
// with an empty path and a threading model. Anything more (another kind of server, a
// ProgID, an AppID, a type library) is what another server left, and is not taken.
// A TypeLib key that names the stand-in's own library counts as part of such a shell.
bool IsEmptyShell(HKEY classKey) {
  // The path itself is not looked at here; FindStoreClassHolder calls this only after finding it
  // missing or blank.
  if (!HoldsOnly(classKey, {L""}, {kServerKey, kTypeLibKey})) return false;
  ComRegistryKey typeLib;
  LONG result = RegOpenKeyExW(classKey, kTypeLibKey, 0, KEY_READ, typeLib.Out());
  if (result == ERROR_SUCCESS) {
    std::wstring libid;
    // The TypeLib key must hold just a default text equal to this library's id; a subkey, another
    // value or another id makes the class someone else's.
    if (!HoldsOnly(typeLib.Get(), {L""}, {}) || ReadText(typeLib.Get(), nullptr, &libid) != ValueKind::kText ||
        !SameTextIgnoringCase(libid, LibraryId().c_str())) {
      return false;
    }
  } else if (result != ERROR_FILE_NOT_FOUND) {
    return false;
  }
  ComRegistryKey server;
  result = RegOpenKeyExW(classKey, kServerKey, 0, KEY_READ, server.Out());
  if (result == ERROR_FILE_NOT_FOUND) return true;
  return result == ERROR_SUCCESS && HoldsOnly(server.Get(), {L"", kThreadingModel}, {});
}

// The class key's TypeLib key while it names the stand-in's library.
bool RemoveTypeLibKey(const std::wstring& classPath) {
  const std::wstring path = classPath + L"\\" + kTypeLibKey;
  ComRegistryKey key;
  const LONG opened = RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ | KEY_SET_VALUE, key.Out());
  // A missing key counts as success, so removal can be repeated after a partial failure.
  if (opened != ERROR_SUCCESS) return opened == ERROR_FILE_NOT_FOUND;
  std::wstring libid;
  // Another library's id is left in place and still reported as success, since there is nothing of
  // this module's to remove.
  if (ReadText(key.Get(), nullptr, &libid) != ValueKind::kText || !SameTextIgnoringCase(libid, LibraryId().c_str())) {
    return true;
  }
  if (RegDeleteValueW(key.Get(), nullptr) != ERROR_SUCCESS) return false;
  // The handle is closed before the key it refers to is deleted.
  key.Close();
  return DeleteRegistryKeyIfEmpty(HKEY_CLASSES_ROOT, path) == ERROR_SUCCESS;
}

// An entry that was already absent is as good as one just deleted.
bool Gone(LONG status) { return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND; }

// The class key's description, when it is still the one registration wrote: another
// server's text beside the stand-in's server is that server's.
bool RemoveDescription(const std::wstring& classPath) {
  ComRegistryKey classKey;
  const LONG opened = RegOpenKeyExW(HKEY_CLASSES_ROOT, classPath.c_str(), 0, KEY_READ | KEY_SET_VALUE,
                                    classKey.Out());
  if (opened != ERROR_SUCCESS) return opened == ERROR_FILE_NOT_FOUND;
  std::wstring text;
  if (ReadText(classKey.Get(), nullptr, &text) != ValueKind::kText || text != kDescription) return true;
  return Gone(RegDeleteValueW(classKey.Get(), nullptr));
}

LONG SetText(HKEY key, const wchar_t* name, const std::wstring& value) {
  // The size is in bytes and includes the terminator: a 4-character text is stored as 10 bytes.
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

StoreClassHolder FindStoreClassHolder(const std::wstring& modulePath) {
  ComRegistryKey classKey;
  const LONG opened = RegOpenKeyExW(HKEY_CLASSES_ROOT, ClassKeyPath().c_str(), 0, KEY_READ, classKey.Out());
  if (opened == ERROR_FILE_NOT_FOUND) return StoreClassHolder::kNobody;
  // A key that cannot be read cannot be shown to be free.
  if (opened != ERROR_SUCCESS) return StoreClassHolder::kOther;

  ComRegistryKey server;
  std::wstring path;
  ValueKind kind = ValueKind::kMissing;
  // A failed open leaves the kind at kMissing and the path empty. IsEmptyShell then opens the key
  // again and accepts only a key that does not exist.
  if (RegOpenKeyExW(classKey.Get(), kServerKey, 0, KEY_READ, server.Out()) == ERROR_SUCCESS) {
    kind = ReadText(server.Get(), nullptr, &path);
  }
  if (kind == ValueKind::kOther) return StoreClassHolder::kOther;
  // A path of only spaces and tabs names no server, so it is handled like a missing one.
  if (path.find_first_not_of(L" \t") != std::wstring::npos) {
    return NamesSameFile(path, modulePath) ? StoreClassHolder::kThisModule : StoreClassHolder::kOther;
  }
  return IsEmptyShell(classKey.Get()) ? StoreClassHolder::kNobody : StoreClassHolder::kOther;
}

HRESULT RegisterStoreClass(const std::wstring& modulePath) {
  // kThisModule passes as well, so registering again rewrites the same entries.
  if (FindStoreClassHolder(modulePath) == StoreClassHolder::kOther) return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
  const std::wstring classPath = ClassKeyPath();
  ComRegistryKey server;
  // Creating the nested key also creates the class key above it, which is why the later step can
  // simply open that one.
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, (classPath + L"\\" + kServerKey).c_str(), 0, nullptr, 0, KEY_WRITE,
                      nullptr, server.Out(), nullptr) != ERROR_SUCCESS) {
    return SELFREG_E_CLASS;
  }
  // The path goes first: if a later write fails, the key already names this module and
  // UnregisterStoreClass can still clear what was written.
  LONG result = SetText(server.Get(), nullptr, modulePath);
  if (result == ERROR_SUCCESS) result = SetText(server.Get(), kThreadingModel, L"Both");
  ComRegistryKey classKey;
  if (result == ERROR_SUCCESS) {
    result = RegOpenKeyExW(HKEY_CLASSES_ROOT, classPath.c_str(), 0, KEY_WRITE, classKey.Out());
  }
  if (result == ERROR_SUCCESS) result = SetText(classKey.Get(), nullptr, kDescription);
  // Where clients find the server's type library, and in it the classes they create by name.
  ComRegistryKey typeLib;
  if (result == ERROR_SUCCESS) {
    result = RegCreateKeyExW(classKey.Get(), kTypeLibKey, 0, nullptr, 0, KEY_WRITE, nullptr, typeLib.Out(), nullptr);
  }
  if (result == ERROR_SUCCESS) result = SetText(typeLib.Get(), nullptr, LibraryId());
  return result == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterStoreClass(const std::wstring& modulePath) {
  // Must come before any deletion, because the path that proves ownership is the first thing
  // removed.
  if (FindStoreClassHolder(modulePath) != StoreClassHolder::kThisModule) return S_OK;
  const std::wstring classPath = ClassKeyPath();
  const std::wstring serverPath = classPath + L"\\" + kServerKey;
  bool removed = Gone(RegDeleteKeyValueW(HKEY_CLASSES_ROOT, serverPath.c_str(), nullptr));
  // The call stands left of && so that it runs even after an earlier failure; swapping the
  // operands would skip the remaining removals.
  removed = Gone(RegDeleteKeyValueW(HKEY_CLASSES_ROOT, serverPath.c_str(), kThreadingModel)) && removed;
  removed = DeleteRegistryKeyIfEmpty(HKEY_CLASSES_ROOT, serverPath) == ERROR_SUCCESS && removed;
  removed = RemoveDescription(classPath) && removed;
  removed = RemoveTypeLibKey(classPath) && removed;
  // Comes last, since the class key can be empty only after its server key, description and
  // TypeLib key are gone.
  removed = DeleteRegistryKeyIfEmpty(HKEY_CLASSES_ROOT, classPath) == ERROR_SUCCESS && removed;
  return removed ? S_OK : SELFREG_E_CLASS;
}
