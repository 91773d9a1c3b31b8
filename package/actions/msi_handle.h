// An installer handle closed when it goes out of scope.
#pragma once
#include <windows.h>
#include <msi.h>

namespace qorb_setup {

class MsiHandle {
 public:
  explicit MsiHandle(MSIHANDLE handle) : handle_(handle) {}
  ~MsiHandle() {
    if (handle_) MsiCloseHandle(handle_);
  }
  MsiHandle(const MsiHandle&) = delete;
  MsiHandle& operator=(const MsiHandle&) = delete;
  MSIHANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != 0; }

 private:
  MSIHANDLE handle_;
};

}  // namespace qorb_setup
