/*
 * Keeps error records by thread id in one map under a mutex, copying text out while the mutex is
 * held.
 */
#include "platform/ivi_c_shared/thread_error_table.h"

namespace qorb::ivi_c_shared {

ThreadErrorTable& ThreadErrorTable::Instance() {
  static ThreadErrorTable table;
  return table;
}

void ThreadErrorTable::Set(uint32_t thread, ViStatus code, ViConstString description) {
  // Built before the lock is taken, so a throw while copying the text leaves the thread's earlier
  // record as it was.
  ErrorRecord record;
  record.Set(code, description);
  std::lock_guard<std::mutex> guard(mutex_);
  records_[thread] = std::move(record);
}

ViStatus ThreadErrorTable::CopyOut(uint32_t thread, ViInt32 bufferSize, ViStatus* code,
                                   ViChar* description) {
  std::lock_guard<std::mutex> guard(mutex_);
  auto it = records_.find(thread);
  // A thread that never recorded anything reads an empty record.
  return it == records_.end() ? ErrorRecord().CopyOut(bufferSize, code, description)
                              : it->second.CopyOut(bufferSize, code, description);
}

void ThreadErrorTable::Clear(uint32_t thread) {
  std::lock_guard<std::mutex> guard(mutex_);
  // Erasing is enough to clear, because CopyOut reads a missing entry as an empty record.
  records_.erase(thread);
}

void ThreadErrorTable::ThreadEnded(uint32_t thread) { Clear(thread); }

}  // namespace qorb::ivi_c_shared
