// A copy of a file in a new folder beside the test program (on the build's volume, as
// the files the build made are), removed with its folder when the copy goes: another
// installation of the same file, for tests that must tell two real files apart.
#pragma once

#include <windows.h>

#include <string>

#include "tests/paths/path_spellings.h"

namespace qorb::test {

class FileCopy {
 public:
  explicit FileCopy(const std::wstring& file) : folder_(NewFolder()) {
    const std::wstring copy = folder_ + L"\\" + FileName(file);
    if (!folder_.empty() && CopyFileW(file.c_str(), copy.c_str(), TRUE)) path_ = copy;
  }
  FileCopy(const FileCopy&) = delete;
  FileCopy& operator=(const FileCopy&) = delete;
  ~FileCopy() {
    if (!path_.empty()) DeleteFileW(path_.c_str());
    if (!folder_.empty()) RemoveDirectoryW(folder_.c_str());
  }

  // The copy's full path; empty when it could not be made.
  const std::wstring& Path() const { return path_; }

 private:
  // A folder no other run holds (one that is there already is another's); empty when
  // none could be made.
  static std::wstring NewFolder() {
    wchar_t program[MAX_PATH * 2] = L"";
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH * 2);
    if (length == 0 || length >= MAX_PATH * 2) return std::wstring();
    const std::wstring stem = Folder(program) + L"\\qorb-copy-" +
                              std::to_wstring(GetCurrentProcessId()) + L"-";
    for (DWORD attempt = 0; attempt < 100; ++attempt) {
      const std::wstring folder = stem + std::to_wstring(GetTickCount() + attempt);
      if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
    }
    return std::wstring();
  }

  std::wstring folder_;
  std::wstring path_;
};

}  // namespace qorb::test
