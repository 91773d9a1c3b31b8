// CComAggObject<T>: a COM class T aggregated into an outer object. The aggregate's own
// IUnknown is the non-delegating inner unknown that the outer object keeps: it counts
// the outer's references on the inner part and answers IID_IUnknown with itself and
// every other identifier from T's table. Every interface of T it hands out delegates to
// the outer object (CComContainedObject), so the inner part lives exactly as long as the
// outer object keeps its inner unknown.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>

#include "platform/com_support/com_contained_object.h"
#include "platform/com_support/com_exception_guard.h"
#include "platform/com_support/com_module_lock.h"
#include "platform/com_support/com_object.h"

template <class T>
class CComAggObject final : public IUnknown {
 public:
  explicit CComAggObject(IUnknown* outer) : contained_(outer) { ComModuleLock::Lock(); }
  CComAggObject(const CComAggObject&) = delete;
  CComAggObject& operator=(const CComAggObject&) = delete;
  virtual ~CComAggObject() {
    refs_ = kDestroying;
    ComRunFinalRelease(static_cast<T&>(contained_));
    ComModuleLock::Unlock();
  }

  STDMETHOD(QueryInterface)(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown)) {
      *object = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    return contained_.OwnQueryInterface(iid, object);
  }
  STDMETHOD_(ULONG, AddRef)() override { return static_cast<ULONG>(++refs_); }
  STDMETHOD_(ULONG, Release)() override {
    const LONG count = --refs_;
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
  }

  CComContainedObject<T>& Contained() { return contained_; }

  // A new aggregate whose inner unknown goes to *out with the only reference; outer
  // must not be null. On failure nothing is left and *out is null.
  static HRESULT CreateInstance(IUnknown* outer, IUnknown** out) noexcept {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer == nullptr) return E_INVALIDARG;
    CComAggObject* made = nullptr;
    HRESULT hr = ComGuardedCall([&made, outer] {
      made = new CComAggObject(outer);
      return S_OK;
    });
    if (FAILED(hr)) return hr;
    made->AddRef();  // guards the aggregate through FinalConstruct
    hr = ComRunFinalConstruct(static_cast<T&>(made->contained_));
    if (FAILED(hr)) {
      made->Release();
      return hr;
    }
    *out = made;  // hands over the guarding reference
    return S_OK;
  }

 private:
  static constexpr LONG kDestroying = 0x3FFFFFFF;

  std::atomic<LONG> refs_{0};
  CComContainedObject<T> contained_;
};
