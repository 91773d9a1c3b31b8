// A DLL loaded for a test, and why it could not be: every such assertion names the path
// and the system's error. The error is read straight after the load, before anything
// else (the path's conversion for the message among them) can change it.
#pragma once

#include <windows.h>

#include <string>

namespace qorb::test {

inline std::string Utf8Path(const std::wstring& path) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, path.c_str(), static_cast<int>(path.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string text(size > 0 ? size : 0, '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, path.c_str(), static_cast<int>(path.size()), &text[0], size,
                        nullptr, nullptr);
  }
  return text;
}

// LoadLibraryExW(path, flags). On failure the result is null and *failure reads
// "cannot load <path>: error <n>"; on success *failure is empty.
inline HMODULE LoadDll(const std::wstring& path, DWORD flags, std::string* failure) {
  const HMODULE dll = LoadLibraryExW(path.c_str(), nullptr, flags);
  const DWORD error = GetLastError();
  failure->clear();
  if (dll == nullptr) *failure = "cannot load " + Utf8Path(path) + ": error " + std::to_string(error);
  return dll;
}

// A server DLL loaded as COM and regsvr32 load one: the DLLs beside it are found first.
inline HMODULE LoadServerDll(const std::wstring& path, std::string* failure) {
  return LoadDll(path, LOAD_WITH_ALTERED_SEARCH_PATH, failure);
}

}  // namespace qorb::test
