/*
 * Records a registry tree as a map and gives tests keys of their own to change. TakeSnapshot lets
 * Walk descend from a key, adding one map entry for each key it visits, so two snapshots can be
 * compared with ==. ScratchKey finds its key by path below HKEY_CURRENT_USER, both when creating
 * and when deleting it. A PredefinedKeyOverride of that root must therefore end before an earlier
 * ScratchKey is destroyed, or the deletion would look in the replacement.
 */
#include "registry_snapshot.h"

#include <gtest/gtest.h>

namespace {

constexpr wchar_t kBase[] = L"Software\\QorbComSupportTest";

// ASSERT_EQ needs a function returning void, so the result goes out through the pointer.
void Walk(HKEY key, const std::wstring& path, RegistrySnapshot* snapshot) {
  // Indexing creates the entry even for a key without values, so that an empty key still shows in
  // the snapshot.
  auto& values = (*snapshot)[path];
  for (DWORD i = 0;; ++i) {
    wchar_t name[16384];
    // The call overwrites nameLength with the length found, so it is set anew for each value.
    DWORD nameLength = 16384, type = 0, size = 0;
    if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
      break;
    }
    RegistryValueData data;
    data.type = type;
    data.bytes.resize(size);
    RegQueryValueExW(key, name, nullptr, nullptr, data.bytes.data(), &size);
    values[name] = data;
  }
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD nameLength = 256;
    if (RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
      break;
    }
    HKEY sub = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(key, name, 0, KEY_READ, &sub));
    // Keys directly below the start get no leading backslash: "A", then "A\B".
    Walk(sub, path.empty() ? name : path + L"\\" + name, snapshot);
    RegCloseKey(sub);
  }
}

}  // namespace

RegistrySnapshot TakeSnapshot(HKEY key) {
  RegistrySnapshot snapshot;
  Walk(key, L"", &snapshot);
  return snapshot;
}

ScratchKey::ScratchKey(const std::wstring& name) : path_(std::wstring(kBase) + L"\\" + name) {
  // Clears what an interrupted run may have left, so the key starts empty.
  RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
  EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &key_, nullptr));
}

ScratchKey::~ScratchKey() {
  RegCloseKey(key_);
  RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
  RegDeleteKeyW(HKEY_CURRENT_USER, kBase);  // only when no other scratch key is left
}

void ScratchKey::Add(const std::wstring& path,
                     const std::vector<std::pair<std::wstring, std::wstring>>& values) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(key_, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                           nullptr, &key, nullptr));
  for (const auto& value : values) {
    RegSetValueExW(key, value.first.c_str(), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(value.second.c_str()),
                   static_cast<DWORD>((value.second.size() + 1) * sizeof(wchar_t)));
  }
  RegCloseKey(key);
}

bool ScratchKey::Exists(const std::wstring& path) const {
  HKEY key = nullptr;
  if (RegOpenKeyExW(key_, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

std::wstring ScratchKey::Value(const std::wstring& path, const std::wstring& name) const {
  BYTE data[4096];
  DWORD type = 0, size = sizeof data;
  // Data larger than the buffer makes the call fail and so also reads as "<missing>".
  if (RegGetValueW(key_, path.c_str(), name.c_str(), RRF_RT_ANY, &type, data, &size) !=
      ERROR_SUCCESS) {
    return L"<missing>";
  }
  if (type == REG_DWORD) return std::to_wstring(*reinterpret_cast<DWORD*>(data));
  if (type == REG_SZ) return reinterpret_cast<wchar_t*>(data);
  return L"<type " + std::to_wstring(type) + L">";
}

PredefinedKeyOverride::PredefinedKeyOverride(HKEY predefined, HKEY replacement)
    : predefined_(predefined) {
  EXPECT_EQ(ERROR_SUCCESS, RegOverridePredefKey(predefined, replacement));
}

// A null replacement restores the normal meaning of the predefined key.
PredefinedKeyOverride::~PredefinedKeyOverride() { RegOverridePredefKey(predefined_, nullptr); }
