/*
 * Keeps one session's data, error record and lock state under a single mutex. The lock that
 * callers hold is not that mutex but the owner_ and depth_ pair, so data and error calls from
 * other threads still go through while it is held. End is final: ended_ is never reset.
 */
#include "platform/ivi_c_shared/session.h"

#include "platform/ivi_c_shared/ivi_c_shared.h"

namespace qorb::ivi_c_shared {

void Session::SetData(ViAddr data) {
  std::lock_guard<std::mutex> guard(mutex_);
  data_ = data;
}

ViAddr Session::GetData() {
  std::lock_guard<std::mutex> guard(mutex_);
  return data_;
}

void Session::SetError(ViStatus code, ViConstString description) {
  std::lock_guard<std::mutex> guard(mutex_);
  error_.Set(code, description);
}

ViStatus Session::CopyError(ViInt32 bufferSize, ViStatus* code, ViChar* description) {
  std::lock_guard<std::mutex> guard(mutex_);
  return error_.CopyOut(bufferSize, code, description);
}

void Session::ClearError() {
  std::lock_guard<std::mutex> guard(mutex_);
  error_.Clear();
}

ViStatus Session::Lock(uint32_t thread) {
  std::unique_lock<std::mutex> guard(mutex_);
  // Waiting gives up mutex_, which lets Unlock and End change the state being waited for.
  released_.wait(guard, [&] { return ended_ || owner_ == 0 || owner_ == thread; });
  if (ended_) return IVI_C_SHARED_ERROR_INVALID_SESSION;
  owner_ = thread;
  ++depth_;
  return VI_SUCCESS;
}

ViStatus Session::Unlock(uint32_t thread) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (ended_) return IVI_C_SHARED_ERROR_INVALID_SESSION;
    if (owner_ != thread || depth_ == 0) return IVI_C_SHARED_ERROR_NOT_LOCKED;
    // After two Locks, the first Unlock takes depth 2 to 1 and keeps the owner; the second reaches
    // 0 and frees the lock.
    if (--depth_ > 0) return VI_SUCCESS;
    owner_ = 0;
  }
  released_.notify_all();
  return VI_SUCCESS;
}

void Session::End() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    ended_ = true;
    owner_ = 0;
    depth_ = 0;
  }
  released_.notify_all();
}

}  // namespace qorb::ivi_c_shared
