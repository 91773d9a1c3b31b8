// An owned SAFEARRAY and a scoped lock of a SAFEARRAY's data.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <new>

class ComSafeArray {
 public:
  ComSafeArray() = default;
  ComSafeArray(const ComSafeArray&) = delete;
  ComSafeArray& operator=(const ComSafeArray&) = delete;
  ComSafeArray(ComSafeArray&& other) noexcept : a_(other.Detach()) {}
  ComSafeArray& operator=(ComSafeArray&& other) noexcept {
    if (this != &other) {
      Reset();
      a_ = other.Detach();
    }
    return *this;
  }
  ~ComSafeArray() { Reset(); }

  static ComSafeArray Adopt(SAFEARRAY* a) {
    ComSafeArray result;
    result.a_ = a;
    return result;
  }
  // A one-dimensional array; throws std::bad_alloc when it cannot be made.
  static ComSafeArray CreateVector(VARTYPE type, LONG lowerBound, ULONG count) {
    SAFEARRAY* a = SafeArrayCreateVector(type, lowerBound, count);
    if (a == nullptr) throw std::bad_alloc();
    return Adopt(a);
  }

  SAFEARRAY* Get() const { return a_; }
  SAFEARRAY** Out() {
    Reset();
    return &a_;
  }
  SAFEARRAY* Detach() {
    SAFEARRAY* a = a_;
    a_ = nullptr;
    return a;
  }
  void Reset() {
    if (a_) {
      SafeArrayDestroy(a_);
      a_ = nullptr;
    }
  }

 private:
  SAFEARRAY* a_ = nullptr;
};

// Holds a SAFEARRAY's lock (SafeArrayLock) for a scope; check Locked() before use.
class SafeArrayLockGuard {
 public:
  explicit SafeArrayLockGuard(SAFEARRAY* a) : a_(a), hr_(a ? SafeArrayLock(a) : E_POINTER) {}
  SafeArrayLockGuard(const SafeArrayLockGuard&) = delete;
  SafeArrayLockGuard& operator=(const SafeArrayLockGuard&) = delete;
  ~SafeArrayLockGuard() {
    if (SUCCEEDED(hr_)) SafeArrayUnlock(a_);
  }
  bool Locked() const { return SUCCEEDED(hr_); }
  HRESULT Result() const { return hr_; }

 private:
  SAFEARRAY* a_;
  HRESULT hr_;
};
