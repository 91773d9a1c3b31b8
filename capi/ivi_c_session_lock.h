// CIviCSessionLock: releases a session lock taken by the bridge when the scope ends,
// however it ends. Holds VI_NULL when no lock was taken, and then releases nothing.
#pragma once

#include "capi/ivi_c_shared_calls.h"

class CIviCSessionLock {
 public:
  explicit CIviCSessionLock(ViSession lockedSession) : session_(lockedSession) {}
  CIviCSessionLock(const CIviCSessionLock&) = delete;
  CIviCSessionLock& operator=(const CIviCSessionLock&) = delete;
  ~CIviCSessionLock() {
    if (session_ != VI_NULL) ivi_session::Unlock(session_, VI_NULL);
  }

 private:
  ViSession session_;
};
