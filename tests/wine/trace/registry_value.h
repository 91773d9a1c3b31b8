// Sets a registry string value for a test and puts back what was there (or nothing).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace trace_test {

// Saves one value's type and raw bytes when built and writes them back when destroyed, so a test
// may call Set and Remove as often as it likes in between. Two flags steer the restore: a value
// that was absent is deleted, and so is a key that was absent.
class ScopedRegistryValue {
 public:
  ScopedRegistryValue(HKEY root, const wchar_t* key, const wchar_t* name) : root_(root), key_(key), name_(name) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(root_, key_.c_str(), 0, KEY_QUERY_VALUE, &k) == ERROR_SUCCESS) {
      keyExisted_ = true;
      DWORD bytes = 0;
      // With no buffer the query gives only type and size; the second call fills the buffer. The
      // bytes are kept raw, so a REG_EXPAND_SZ value goes back with its references unexpanded.
      if (RegQueryValueExW(k, name_.c_str(), nullptr, &type_, nullptr, &bytes) == ERROR_SUCCESS) {
        saved_.resize(bytes);
        RegQueryValueExW(k, name_.c_str(), nullptr, &type_, saved_.data(), &bytes);
        valueExisted_ = true;
      }
      RegCloseKey(k);
    }
  }
  ~ScopedRegistryValue() {
    HKEY k = nullptr;
    if (RegOpenKeyExW(root_, key_.c_str(), 0, KEY_SET_VALUE, &k) == ERROR_SUCCESS) {
      if (valueExisted_) {
        RegSetValueExW(k, name_.c_str(), 0, type_, saved_.data(), static_cast<DWORD>(saved_.size()));
      } else {
        RegDeleteValueW(k, name_.c_str());
      }
      RegCloseKey(k);
    }
    if (!keyExisted_) RegDeleteKeyW(root_, key_.c_str());
  }
  void Set(const std::wstring& value, DWORD type = REG_SZ) {
    HKEY k = nullptr;
    RegCreateKeyExW(root_, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr);
    // The size is in bytes and includes the ending null: "ab" gives (2 + 1) * 2 = 6.
    RegSetValueExW(k, name_.c_str(), 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(k);
  }
  void Remove() {
    HKEY k = nullptr;
    if (RegOpenKeyExW(root_, key_.c_str(), 0, KEY_SET_VALUE, &k) == ERROR_SUCCESS) {
      RegDeleteValueW(k, name_.c_str());
      RegCloseKey(k);
    }
  }

 private:
  HKEY root_;
  std::wstring key_, name_;
  bool keyExisted_ = false, valueExisted_ = false;
  DWORD type_ = REG_SZ;
  std::vector<BYTE> saved_;
};

}  // namespace trace_test
