#include "platform/com_support/com_same_file.h"

#include <windows.h>

#include <cwctype>
#include <vector>

#include "platform/com_support/com_strings.h"

namespace {

// An open file, for its identity only: no read or write access is asked for, and every
// sharing mode is allowed, so a loaded or open module can be looked at.
class FileIdentityHandle {
 public:
  explicit FileIdentityHandle(const std::wstring& path)
      : handle_(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {}
  FileIdentityHandle(const FileIdentityHandle&) = delete;
  FileIdentityHandle& operator=(const FileIdentityHandle&) = delete;
  ~FileIdentityHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  bool Identify(BY_HANDLE_FILE_INFORMATION* info) const {
    return handle_ != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle_, info) != FALSE;
  }

 private:
  HANDLE handle_;
};

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
  const std::wstring start(prefix);
  return text.size() >= start.size() && SameTextIgnoringCase(text.substr(0, start.size()), start);
}

constexpr wchar_t kBlanks[] = L" \t";

std::wstring LeftTrimmed(const std::wstring& text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  return first == std::wstring::npos ? std::wstring() : text.substr(first);
}

std::wstring RightTrimmed(const std::wstring& text) {
  const std::size_t last = text.find_last_not_of(kBlanks);
  return last == std::wstring::npos ? std::wstring() : text.substr(0, last + 1);
}

// The path an entry holds: inside its double quotes when it has them (blanks around them
// allowed), without blanks at either end. Blanks at the end of a "\\?\" name stay: the
// system takes them for part of its last name.
std::wstring EntryPath(const std::wstring& text) {
  std::wstring path = LeftTrimmed(text);
  const std::wstring whole = RightTrimmed(path);
  if (whole.size() >= 2 && whole.front() == L'"' && whole.back() == L'"') {
    path = LeftTrimmed(whole.substr(1, whole.size() - 2));
  }
  return StartsWith(path, L"\\\\?\\") ? path : RightTrimmed(path);
}

// A drive path or a UNC path.
bool IsAbsolute(const std::wstring& path) {
  const auto slash = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  if (path.size() >= 3 && std::iswalpha(path[0]) && path[1] == L':' && slash(path[2])) return true;
  return path.size() >= 2 && slash(path[0]) && slash(path[1]);
}

// The path without the "\\?\" prefix, which only turns off the system's own
// normalisation: "\\?\C:\x" and "\\?\UNC\server\share" name "C:\x" and "\\server\share".
std::wstring WithoutVerbatimPrefix(const std::wstring& path) {
  if (StartsWith(path, L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
  if (StartsWith(path, L"\\\\?\\")) return path.substr(4);
  return path;
}

// The system hands a "\\?\" name to the file system as it is written: a '/' separates
// nothing there, "." and ".." are names rather than steps, a name keeps the dots and
// blanks it ends with, and two backslashes in a row hold an empty name. Such a name
// reaches the file its plain spelling would only when it holds none of them.
bool VerbatimAsWritten(const std::wstring& path) {
  if (!StartsWith(path, L"\\\\?\\")) return true;
  if (path.find(L'/') != std::wstring::npos) return false;
  for (std::size_t start = 4; start <= path.size();) {
    std::size_t end = path.find(L'\\', start);
    if (end == std::wstring::npos) end = path.size();
    const std::wstring name = path.substr(start, end - start);
    if (name.empty() || name.back() == L'.' || name.back() == L' ') return false;
    start = end + 1;
  }
  return true;
}

// The full path with "." and ".." resolved, and the long form of every name when the
// file exists.
std::wstring Normalised(const std::wstring& spelling) {
  const std::wstring path = WithoutVerbatimPrefix(spelling);
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::vector<wchar_t> full(size + 1, L'\0');
  if (GetFullPathNameW(path.c_str(), size + 1, full.data(), nullptr) == 0) return path;
  const DWORD longSize = GetLongPathNameW(full.data(), nullptr, 0);
  if (longSize == 0) return full.data();
  std::vector<wchar_t> longPath(longSize + 1, L'\0');
  if (GetLongPathNameW(full.data(), longPath.data(), longSize + 1) == 0) return full.data();
  return longPath.data();
}

// Both paths open, on one volume, as one file.
bool SameFileIdentity(const std::wstring& a, const std::wstring& b) {
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  if (!FileIdentityHandle(a).Identify(&first) || !FileIdentityHandle(b).Identify(&second)) {
    return false;
  }
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace

bool NamesSameFile(const std::wstring& registered, const std::wstring& modulePath) {
  const std::wstring path = EntryPath(registered);
  // The prefix makes no name absolute: "\\?\x.dll" and "\\?\C:x.dll" would be resolved
  // against the current folder once it is taken off.
  if (!IsAbsolute(WithoutVerbatimPrefix(path)) || !VerbatimAsWritten(path) ||
      modulePath.empty()) {
    return false;
  }
  return SameTextIgnoringCase(Normalised(path), Normalised(modulePath)) ||
         SameFileIdentity(path, modulePath);
}

bool NamesMissingFile(const std::wstring& registered) {
  const std::wstring path = EntryPath(registered);
  if (!IsAbsolute(WithoutVerbatimPrefix(path))) return false;
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_NAME;
}
