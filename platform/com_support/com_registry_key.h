// An open registry key: closed when the owner goes, on every path.
#pragma once

#include <windows.h>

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
