// A spy on the COM task allocator, where BSTRs and SAFEARRAYs live: it counts the
// blocks made and freed while it is registered, so that a test can show that nothing
// it made leaked.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <atomic>

// Counts the task allocator's blocks made and freed while it is registered.
class AllocationSpy final : public IMallocSpy {
 public:
  LONG Outstanding() const { return outstanding_; }

  STDMETHOD(QueryInterface)(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMallocSpy)) {
      *object = static_cast<IMallocSpy*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return 2; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
  STDMETHOD_(SIZE_T, PreAlloc)(SIZE_T size) override { return size; }
  STDMETHOD_(void*, PostAlloc)(void* actual) override {
    if (actual != nullptr) ++outstanding_;
    return actual;
  }
  STDMETHOD_(void*, PreFree)(void* request, BOOL spied) override {
    if (request != nullptr && spied) --outstanding_;
    return request;
  }
  STDMETHOD_(void, PostFree)(BOOL) override {}
  STDMETHOD_(SIZE_T, PreRealloc)(void* request, SIZE_T size, void** newRequest, BOOL spied) override {
    reallocFrom_ = spied ? request : nullptr;
    *newRequest = request;
    return size;
  }
  STDMETHOD_(void*, PostRealloc)(void* actual, BOOL) override {
    if (reallocFrom_ == nullptr && actual != nullptr) ++outstanding_;
    if (reallocFrom_ != nullptr && actual == nullptr) --outstanding_;
    return actual;
  }
  STDMETHOD_(void*, PreGetSize)(void* request, BOOL) override { return request; }
  STDMETHOD_(SIZE_T, PostGetSize)(SIZE_T size, BOOL) override { return size; }
  STDMETHOD_(void*, PreDidAlloc)(void* request, BOOL) override { return request; }
  STDMETHOD_(int, PostDidAlloc)(void*, BOOL, int actual) override { return actual; }
  STDMETHOD_(void, PreHeapMinimize)() override {}
  STDMETHOD_(void, PostHeapMinimize)() override {}

 private:
  std::atomic<LONG> outstanding_{0};
  void* reallocFrom_ = nullptr;
};

// OLE Automation keeps freed strings in a cache of its own; switched off, a freed string
// is really freed and the spy sees it go. False when the switch cannot be found.
inline bool SwitchStringCacheOff() {
  using NoCache = void(WINAPI*)();
  auto noCache = reinterpret_cast<NoCache>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"oleaut32.dll"), "SetOaNoCache")));
  if (noCache == nullptr) return false;
  noCache();
  return true;
}
