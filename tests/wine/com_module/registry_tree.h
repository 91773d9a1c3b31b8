// Copies of registry subtrees: taken, compared as text lines and written back, so
// that tests can show exactly what registration changed and leave the registry as
// they found it.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace qorb::test {

// One key below a root, with its values (raw type and bytes).
struct RegistryValue {
  std::wstring name;
  DWORD type = 0;
  std::vector<BYTE> data;
};
struct RegistryKey {
  std::wstring path;  // below the root, "\"-separated
  std::vector<RegistryValue> values;
};

// A key and everything below it, keys in pre-order; empty when the key is missing.
class RegistryTree {
 public:
  static RegistryTree Read(HKEY root, const std::wstring& path);

  bool Exists() const { return !keys_.empty(); }
  const std::vector<RegistryKey>& Keys() const { return keys_; }

  // One line per key ("CLSID\{...}") and per value ("CLSID\{...} | ThreadingModel = Both",
  // "(default)" for the unnamed value; strings as they stand, DWORDs as "dword:N").
  std::set<std::string> Lines() const;

  // Replaces whatever is at the tree's place under `root` with the copy (removes it
  // when the copy is of a missing key). True when every write succeeded.
  bool Restore(HKEY root, const std::wstring& path) const;

 private:
  void ReadKey(HKEY key, const std::wstring& path);
  std::vector<RegistryKey> keys_;
};

std::string Utf8(const std::wstring& text);

// Names of the subkeys of a key (empty when it is missing), sorted.
std::set<std::wstring> ChildNames(HKEY root, const std::wstring& path);

}  // namespace qorb::test
