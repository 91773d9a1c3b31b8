// An open registry key: closed when the owner goes, on every path. Beside it, the
// removal of a key that registration made and nothing else has filled since.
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

// Removes the key at `path` below `root` when it holds neither subkeys nor values.
// ERROR_SUCCESS also when the key is missing or not empty (then it stays as it is);
// otherwise the registry's status.
LONG DeleteRegistryKeyIfEmpty(HKEY root, const std::wstring& path);

// The same for each path in turn, innermost first, so that a key that the removal of the
// one before emptied goes too. Stops at the first failure and returns it.
HRESULT DeleteRegistryKeysIfEmpty(HKEY root, const std::vector<std::wstring>& innermostFirst);
