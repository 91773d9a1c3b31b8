// One live session: its data value, its error record and its recursive lock.
// Held by shared pointer, so a thread still waiting for the lock keeps the object
// alive after Dispose has taken the session out of the table.
#ifndef QORB_PLATFORM_IVI_C_SHARED_SESSION_H
#define QORB_PLATFORM_IVI_C_SHARED_SESSION_H

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include <visatype.h>

#include "platform/ivi_c_shared/error_record.h"

namespace qorb::ivi_c_shared {

class Session {
 public:
  void SetData(ViAddr data);
  ViAddr GetData();

  void SetError(ViStatus code, ViConstString description);
  ViStatus CopyError(ViInt32 bufferSize, ViStatus* code, ViChar* description);
  void ClearError();

  // INVALID_SESSION when the session is ended before or while waiting.
  ViStatus Lock(uint32_t thread);
  // NOT_LOCKED when the thread does not hold the lock.
  ViStatus Unlock(uint32_t thread);
  // Ends the session: the lock is dropped and every waiter returns.
  void End();

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  ViAddr data_ = nullptr;
  ErrorRecord error_;
  uint32_t owner_ = 0;  // thread id, 0 when free (no thread has id 0)
  uint32_t depth_ = 0;
  bool ended_ = false;
};

}  // namespace qorb::ivi_c_shared

#endif
