// registry_save KEY FILE [KEY FILE]...: writes each registry key KEY ("HKLM\..." or
// "HKCU\...") with everything below it to FILE (a Windows path; what it held is replaced),
// in the text the registry server keeps its own files in. The server writes the whole tree
// at once, in one request: `reg export` asks it for each key and value in turn and takes
// seconds for HKLM\Software, which a test that compares many copies pays each time.
// Exit 0 when every key was saved, 1 saying which was not and why, 2 on bad usage.
#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>

#include "platform/com_support/com_registry_key.h"

namespace {

// A kernel handle, closed when its owner goes.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() {
    if (handle_ != nullptr) CloseHandle(handle_);
  }
  HANDLE* Out() { return &handle_; }
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

// The server saves a key only for a caller whose backup privilege is enabled.
LONG EnableBackupPrivilege() {
  OwnedHandle token;
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, token.Out()) ||
      !LookupPrivilegeValueW(nullptr, L"SeBackupPrivilege", &privileges.Privileges[0].Luid) ||
      !AdjustTokenPrivileges(token.Get(), FALSE, &privileges, 0, nullptr, nullptr)) {
    return static_cast<LONG>(GetLastError());
  }
  // AdjustTokenPrivileges succeeds also where the token lacks the privilege, saying so here.
  return static_cast<LONG>(GetLastError());
}

// The predefined root and the path below it that a name like "HKLM\Software" gives.
bool SplitKey(const std::wstring& name, HKEY* root, std::wstring* path) {
  const std::wstring::size_type separator = name.find(L'\\');
  if (separator == std::wstring::npos || separator + 1 == name.size()) return false;
  const std::wstring hive = name.substr(0, separator);
  if (hive == L"HKLM") {
    *root = HKEY_LOCAL_MACHINE;
  } else if (hive == L"HKCU") {
    *root = HKEY_CURRENT_USER;
  } else {
    return false;
  }
  *path = name.substr(separator + 1);
  return true;
}

LONG Save(HKEY root, const std::wstring& path, const std::wstring& file) {
  ComRegistryKey key;
  LONG status = RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.Out());
  if (status != ERROR_SUCCESS) return status;
  // The save makes its file and refuses one that exists.
  if (!DeleteFileW(file.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    return static_cast<LONG>(GetLastError());
  }
  return RegSaveKeyW(key.Get(), file.c_str(), nullptr);
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::string::size_type>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

int Run(int argc, wchar_t** argv) {
  if (argc < 3 || argc % 2 == 0) {
    std::fputs("usage: registry_save KEY FILE [KEY FILE]... (KEY: HKLM\\... or HKCU\\...)\n", stderr);
    return 2;
  }
  const LONG privilege = EnableBackupPrivilege();
  if (privilege != ERROR_SUCCESS) {
    std::fprintf(stderr, "registry_save: cannot enable the backup privilege (error %ld)\n", privilege);
    return 1;
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    HKEY root = nullptr;
    std::wstring path;
    if (!SplitKey(argv[i], &root, &path)) {
      std::fprintf(stderr, "registry_save: %s is no key below HKLM or HKCU\n", Utf8(argv[i]).c_str());
      return 2;
    }
    const LONG status = Save(root, path, argv[i + 1]);
    if (status != ERROR_SUCCESS) {
      std::fprintf(stderr, "registry_save: cannot save %s to %s (error %ld)\n", Utf8(argv[i]).c_str(),
                   Utf8(argv[i + 1]).c_str(), status);
      return 1;
    }
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "registry_save: %s\n", error.what());
    return 1;
  }
}
