// The error records for "no session" (VI_NULL), one per thread, so that a failed
// init on one thread never shows its text to another. A thread's record is dropped
// when the thread ends.
#ifndef QORB_PLATFORM_IVI_C_SHARED_THREAD_ERROR_TABLE_H
#define QORB_PLATFORM_IVI_C_SHARED_THREAD_ERROR_TABLE_H

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "platform/ivi_c_shared/error_record.h"

namespace qorb::ivi_c_shared {

class ThreadErrorTable {
 public:
  static ThreadErrorTable& Instance();

  void Set(uint32_t thread, ViStatus code, ViConstString description);
  ViStatus CopyOut(uint32_t thread, ViInt32 bufferSize, ViStatus* code, ViChar* description);
  void Clear(uint32_t thread);
  void ThreadEnded(uint32_t thread);

 private:
  std::mutex mutex_;
  std::unordered_map<uint32_t, ErrorRecord> records_;
};

}  // namespace qorb::ivi_c_shared

#endif
