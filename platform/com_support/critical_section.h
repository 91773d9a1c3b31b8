// A recursive lock (a system critical section) and its scope guard.
#pragma once

#include <windows.h>

class CriticalSection {
 public:
  CriticalSection() { ok_ = InitializeCriticalSectionAndSpinCount(&cs_, 0) != FALSE; }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;
  ~CriticalSection() {
    if (ok_) DeleteCriticalSection(&cs_);
  }
  // False when the system could not make the lock; it must then not be used.
  bool IsValid() const { return ok_; }
  void Lock() { EnterCriticalSection(&cs_); }
  void Unlock() { LeaveCriticalSection(&cs_); }

 private:
  CRITICAL_SECTION cs_;
  bool ok_ = false;
};

// Holds any object with Lock()/Unlock() for a scope.
template <class Lockable>
class ScopedLock {
 public:
  explicit ScopedLock(Lockable& lock) : lock_(lock) { lock_.Lock(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;
  ~ScopedLock() { lock_.Unlock(); }

 private:
  Lockable& lock_;
};
using CriticalSectionLock = ScopedLock<CriticalSection>;
