// CThreadLocal<T>: one value of T per thread, in one process-wide slot.
//
// The slot is fiber-local storage with a destructor callback, so a thread's value is
// freed when the thread ends, not only when the library is unloaded, and without
// thread notifications from the library's entry point. Releasing the slot (the
// destructor, at unload) frees the values of the threads still running.
#pragma once

#include <windows.h>

#include <new>

template <class T>
class CThreadLocal {
 public:
  CThreadLocal() : slot_(FlsAlloc(&Free)) {}
  CThreadLocal(const CThreadLocal&) = delete;
  CThreadLocal& operator=(const CThreadLocal&) = delete;
  virtual ~CThreadLocal() {
    if (slot_ != FLS_OUT_OF_INDEXES) FlsFree(slot_);
  }

  // The calling thread's value, made as T() on the thread's first use; null when no
  // slot or no memory could be had.
  T* Get() {
    if (slot_ == FLS_OUT_OF_INDEXES) return nullptr;
    if (void* value = FlsGetValue(slot_)) return static_cast<T*>(value);
    T* value = new (std::nothrow) T();
    if (value == nullptr) return nullptr;
    if (!FlsSetValue(slot_, value)) {
      delete value;
      return nullptr;
    }
    return value;
  }

 private:
  static void WINAPI Free(void* value) { delete static_cast<T*>(value); }

  DWORD slot_;
};
