// An open registry key: closed when the owner goes, on every path. Beside it, what every
// removal of registration asks of a key: whether it is gone, whether it is empty, and the
// removal of a key that holds nothing (whoever made it: an empty key names nothing).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class ComRegistryKey {
 public:
  ComRegistryKey() = default;
  ComRegistryKey(const ComRegistryKey&) = delete;
  ComRegistryKey& operator=(const ComRegistryKey&) = delete;
  ~ComRegistryKey() { Close(); }
  // For RegOpenKeyEx and RegCreateKeyEx: closes the current key first.
  HKEY* Out() {
    Close();
    return &key_;
  }
  HKEY Get() const { return key_; }
  void Close() {
    if (key_ != nullptr) RegCloseKey(key_);
    key_ = nullptr;
  }

 private:
  HKEY key_ = nullptr;
};

// A registry status as an HRESULT: S_OK for ERROR_SUCCESS.
HRESULT RegistryResult(LONG status);

// A deletion's status means the key or value is gone: deleted, or not there to delete.
bool RegistryGone(LONG status);
// The same as an HRESULT: S_OK when gone, else the registry's status.
HRESULT RegistryRemovalResult(LONG status);

// The number of subkeys and values of an open key.
LONG RegistryKeyContent(HKEY key, DWORD* subkeys, DWORD* values);
// The open key holds neither subkeys nor values; false also when it cannot be queried.
bool RegistryKeyIsEmpty(HKEY key);

// Removes the key at `path` below `root` when it holds neither subkeys nor values.
// ERROR_SUCCESS also when the key is missing or not empty (then it stays as it is);
// otherwise the registry's status.
LONG DeleteRegistryKeyIfEmpty(HKEY root, const std::wstring& path);

// The same for each path in turn, innermost first, so that a key that the removal of the
// one before emptied goes too. Stops at the first failure and returns it.
HRESULT DeleteRegistryKeysIfEmpty(HKEY root, const std::vector<std::wstring>& innermostFirst);
