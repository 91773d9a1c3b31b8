// A scratch registry key for registration tests and a snapshot of everything below a
// key, so that a test can tell the registry is left exactly as it was found.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

struct RegistryValueData {
  DWORD type = 0;
  std::vector<BYTE> bytes;
  bool operator==(const RegistryValueData& other) const {
    return type == other.type && bytes == other.bytes;
  }
};

// Key path (relative, "" for the key itself) -> value name -> value.
using RegistrySnapshot = std::map<std::wstring, std::map<std::wstring, RegistryValueData>>;

RegistrySnapshot TakeSnapshot(HKEY key);

// HKEY_CURRENT_USER\Software\QorbComSupportTest\<name>, made empty on creation and
// deleted with everything below it at the end.
class ScratchKey {
 public:
  explicit ScratchKey(const std::wstring& name);
  ScratchKey(const ScratchKey&) = delete;
  ScratchKey& operator=(const ScratchKey&) = delete;
  ~ScratchKey();
  HKEY Get() const { return key_; }
  // Creates a key below the scratch key with optional string values (name, text).
  void Add(const std::wstring& path,
           const std::vector<std::pair<std::wstring, std::wstring>>& values = {});
  bool Exists(const std::wstring& path) const;
  // The string or DWORD value at path (REG_SZ text or the number as decimal text);
  // "<missing>" when there is none.
  std::wstring Value(const std::wstring& path, const std::wstring& name) const;

 private:
  std::wstring path_;
  HKEY key_ = nullptr;
};

// Sends every use of a predefined key (HKEY_CLASSES_ROOT, HKEY_CURRENT_USER) in this
// process to another key for a scope.
class PredefinedKeyOverride {
 public:
  PredefinedKeyOverride(HKEY predefined, HKEY replacement);
  PredefinedKeyOverride(const PredefinedKeyOverride&) = delete;
  PredefinedKeyOverride& operator=(const PredefinedKeyOverride&) = delete;
  ~PredefinedKeyOverride();

 private:
  HKEY predefined_;
};
