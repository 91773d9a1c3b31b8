// The process's live sessions by handle. Handles count up and are not handed out
// again while the counter has fresh values, so a disposed handle stays invalid.
#ifndef QORB_PLATFORM_IVI_C_SHARED_SESSION_TABLE_H
#define QORB_PLATFORM_IVI_C_SHARED_SESSION_TABLE_H

#include <map>
#include <memory>
#include <mutex>

#include <visatype.h>

#include "platform/ivi_c_shared/session.h"

namespace qorb::ivi_c_shared {

class SessionTable {
 public:
  static SessionTable& Instance();

  // A new live session's handle (never VI_NULL). Throws std::bad_alloc.
  ViSession Add();
  // The live session, or null for any other handle.
  std::shared_ptr<Session> Find(ViSession handle);
  // Takes the session out of the table; null when it was not live.
  std::shared_ptr<Session> Remove(ViSession handle);

 private:
  std::mutex mutex_;
  std::map<ViSession, std::shared_ptr<Session>> sessions_;
  ViSession next_ = 0x1001;
};

}  // namespace qorb::ivi_c_shared

#endif
