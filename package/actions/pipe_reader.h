// Reads all that a child process writes to one pipe, on a thread of its own, so that a
// child filling one pipe never blocks on the other.
#pragma once
#include <windows.h>

#include <string>

namespace qorb_setup {

class PipeReader {
 public:
  PipeReader();
  ~PipeReader();
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;

  bool ok() const { return read_ != nullptr && write_ != nullptr; }
  // The end the child inherits.
  HANDLE child_end() const { return write_; }
  // Once the child is started: our copy of its end closed, reading begins.
  bool start();
  // All that was read, once the writer has closed its end; a writer that keeps it open
  // longer than TIMEOUT_MS has its read cancelled and gives what came until then.
  std::string finish(DWORD timeout_ms);

 private:
  static DWORD WINAPI read_all(void* self);
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
  HANDLE thread_ = nullptr;
  std::string data_;
};

}  // namespace qorb_setup
