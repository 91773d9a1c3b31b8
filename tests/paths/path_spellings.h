// Other spellings of one file's full Windows path, for tests of code that must know a
// file under any of them, and the parts of such a path.
#pragma once

#include <windows.h>

#include <cwctype>
#include <string>

namespace qorb::test {

inline std::wstring Folder(const std::wstring& path) {
  return path.substr(0, path.find_last_of(L'\\'));
}
inline std::wstring FileName(const std::wstring& path) {
  return path.substr(path.find_last_of(L'\\') + 1);
}

inline std::wstring InCapitals(std::wstring path) {
  for (wchar_t& c : path) c = static_cast<wchar_t>(std::towupper(c));
  return path;
}

// The short (8.3) form; empty when the system gives none.
inline std::wstring ShortForm(const std::wstring& path) {
  wchar_t short_path[MAX_PATH * 2] = L"";
  const DWORD length = GetShortPathNameW(path.c_str(), short_path, MAX_PATH * 2);
  return std::wstring(short_path, length < MAX_PATH * 2 ? length : 0);
}

inline std::wstring Verbatim(const std::wstring& path) { return L"\\\\?\\" + path; }

// Forward slashes, and a detour out of the file's folder and back into it.
inline std::wstring WithDetour(const std::wstring& path) {
  std::wstring detour = Folder(path) + L"\\..\\" + FileName(Folder(path)) + L"\\" + FileName(path);
  for (wchar_t& c : detour) c = c == L'\\' ? L'/' : c;
  return detour;
}

}  // namespace qorb::test
