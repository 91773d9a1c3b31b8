/*
 * Collects a child's output on a worker thread. The calls go in order: construct, give child_end
 * to the child, start, then finish, which waits for the thread to end before it returns data_, so
 * the text needs no lock.
 */
#include "pipe_reader.h"

namespace qorb_setup {

PipeReader::PipeReader() {
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  if (!CreatePipe(&read_, &write_, &inherit, 0)) {
    read_ = write_ = nullptr;
    return;
  }
  // Only the child's end is inherited.
  SetHandleInformation(read_, HANDLE_FLAG_INHERIT, 0);
}

PipeReader::~PipeReader() {
  if (thread_) {
    CancelSynchronousIo(thread_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
  if (write_) CloseHandle(write_);
  if (read_) CloseHandle(read_);
}

bool PipeReader::start() {
  // A read sees the end of the pipe only when all write handles are closed; with this copy open it
  // would wait on after the child had exited.
  CloseHandle(write_);
  write_ = nullptr;
  thread_ = CreateThread(nullptr, 0, read_all, this, 0, nullptr);
  return thread_ != nullptr;
}

DWORD WINAPI PipeReader::read_all(void* self) {
  auto* reader = static_cast<PipeReader*>(self);
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(reader->read_, buffer, sizeof buffer, &got, nullptr) && got > 0)
    reader->data_.append(buffer, got);
  return 0;
}

std::string PipeReader::finish(DWORD timeout_ms) {
  if (!thread_) return data_;
  if (WaitForSingleObject(thread_, timeout_ms) != WAIT_OBJECT_0) CancelSynchronousIo(thread_);
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  // With the handle cleared, a second finish returns the same text and the destructor has no
  // thread to wait for.
  thread_ = nullptr;
  return data_;
}

}  // namespace qorb_setup
