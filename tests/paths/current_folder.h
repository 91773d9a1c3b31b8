// The process's current folder set for a scope, and the one before put back after it.
#pragma once

#include <windows.h>

#include <string>

namespace qorb::test {

class CurrentFolder {
 public:
  explicit CurrentFolder(const std::wstring& folder) {
    wchar_t before[MAX_PATH * 2] = L"";
    const DWORD length = GetCurrentDirectoryW(MAX_PATH * 2, before);
    if (length > 0 && length < MAX_PATH * 2) before_ = before;
    // Left alone unless the folder before can be put back.
    set_ = !before_.empty() && SetCurrentDirectoryW(folder.c_str()) != FALSE;
  }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;
  ~CurrentFolder() {
    if (set_) SetCurrentDirectoryW(before_.c_str());
  }
  bool set() const { return set_; }

 private:
  std::wstring before_;
  bool set_ = false;
};

}  // namespace qorb::test
