/*
 * Copies a registry subtree into memory, turns the copy into text lines and writes it back. Read
 * opens the top key and hands it to ReadKey, which calls itself for the subkeys and appends to
 * keys_, a parent ahead of its children. Lines and Restore then walk keys_ without looking at the
 * live registry again. Each stored path starts at the root, so Restore recreates keys from those
 * paths and uses its own path argument only for the delete.
 */
#include "tests/wine/com_module/registry_tree.h"

#include <algorithm>

namespace qorb::test {

namespace {

// Closes the key when it leaves scope. Pass out() to one open call per object: a second would
// overwrite the first handle, which would then stay open.
class KeyHandle {
 public:
  KeyHandle() = default;
  ~KeyHandle() {
    if (key_) RegCloseKey(key_);
  }
  KeyHandle(const KeyHandle&) = delete;
  KeyHandle& operator=(const KeyHandle&) = delete;
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

std::string ValueText(const RegistryValue& v) {
  switch (v.type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      // Registry strings may be stored with or without a terminator, so trailing nulls are dropped
      // to give both the same text. "Both" with its terminator is 10 bytes, so 5 characters, and 4
      // after the loop.
      std::wstring text(reinterpret_cast<const wchar_t*>(v.data.data()),
                        v.data.size() / sizeof(wchar_t));
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      return (v.type == REG_SZ ? "" : "expand:") + Utf8(text);
    }
    case REG_DWORD: {
      DWORD d = 0;
      if (v.data.size() == sizeof d) memcpy(&d, v.data.data(), sizeof d);
      return "dword:" + std::to_string(d);
    }
    default: {
      std::string hex = "type" + std::to_string(v.type) + ":";
      static const char digits[] = "0123456789abcdef";
      // High half first, two digits a byte: REG_BINARY (type 3) holding 01 3F reads "type3:013f".
      for (BYTE b : v.data) hex += {digits[b >> 4], digits[b & 15]};
      return hex;
    }
  }
}

}  // namespace

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  // The first call only measures. With an explicit length no terminator is counted, so size is
  // exactly the length of the result.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size,
                      nullptr, nullptr);
  return out;
}

std::set<std::wstring> ChildNames(HKEY root, const std::wstring& path) {
  std::set<std::wstring> names;
  KeyHandle key;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.out()) != ERROR_SUCCESS) return names;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    // In and out: the call replaces the buffer size with the name's length, so it is set anew on
    // each pass.
    DWORD length = 256;
    if (RegEnumKeyExW(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    names.emplace(name, length);
  }
  return names;
}

RegistryTree RegistryTree::Read(HKEY root, const std::wstring& path) {
  RegistryTree tree;
  KeyHandle key;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.out()) == ERROR_SUCCESS)
    tree.ReadKey(key.get(), path);
  return tree;
}

void RegistryTree::ReadKey(HKEY key, const std::wstring& path) {
  RegistryKey entry{path, {}};
  for (DWORD i = 0;; ++i) {
    wchar_t name[16384];
    DWORD name_length = 16384, type = 0, size = 0;
    if (RegEnumValueW(key, i, name, &name_length, nullptr, &type, nullptr, &size) !=
        ERROR_SUCCESS)
      break;
    RegistryValue value{std::wstring(name, name_length), type, std::vector<BYTE>(size)};
    // The size query above shrank this to the name's length, too little for the terminator, so the
    // second call needs the full buffer size again.
    name_length = 16384;
    RegEnumValueW(key, i, name, &name_length, nullptr, &type, value.data.data(), &size);
    value.data.resize(size);
    entry.values.push_back(std::move(value));
  }
  std::sort(entry.values.begin(), entry.values.end(),
            [](const RegistryValue& a, const RegistryValue& b) { return a.name < b.name; });
  // Stored before the subkeys are visited, which gives the parent-first order. The entry is moved
  // from here and must not be used below.
  keys_.push_back(std::move(entry));
  std::vector<std::wstring> children;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD length = 256;
    if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    children.emplace_back(name, length);
  }
  std::sort(children.begin(), children.end());
  for (const auto& child : children) {
    KeyHandle sub;
    if (RegOpenKeyExW(key, child.c_str(), 0, KEY_READ, sub.out()) == ERROR_SUCCESS)
      ReadKey(sub.get(), path + L"\\" + child);
  }
}

std::set<std::string> RegistryTree::Lines() const {
  std::set<std::string> lines;
  for (const auto& key : keys_) {
    const std::string path = Utf8(key.path);
    lines.insert(path);
    for (const auto& value : key.values)
      lines.insert(path + " | " + (value.name.empty() ? "(default)" : Utf8(value.name)) + " = " +
                   ValueText(value));
  }
  return lines;
}

bool RegistryTree::Restore(HKEY root, const std::wstring& path) const {
  // Deleting first keeps values added since the copy from surviving. A key that is already gone
  // counts as success.
  const LONG removed = RegDeleteTreeW(root, path.c_str());
  bool ok = removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND;
  for (const auto& key : keys_) {
    KeyHandle handle;
    if (RegCreateKeyExW(root, key.path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, handle.out(),
                        nullptr) != ERROR_SUCCESS) {
      ok = false;
      continue;
    }
    for (const auto& v : key.values)
      ok = RegSetValueExW(handle.get(), v.name.empty() ? nullptr : v.name.c_str(), 0, v.type,
                          v.data.data(), static_cast<DWORD>(v.data.size())) == ERROR_SUCCESS &&
           ok;
  }
  return ok;
}

}  // namespace qorb::test
