// CComObject<T>: a COM class T made into a standalone object. It supplies the final
// QueryInterface (over T::InterfaceTable()), AddRef and Release for every interface T
// derives from, and for any base that declares them abstract; it holds a lock on the
// module while it lives and runs T's FinalConstruct and FinalRelease.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "platform/com_support/com_exception_guard.h"
#include "platform/com_support/com_interface_table.h"
#include "platform/com_support/com_module_lock.h"

// Runs the creation steps after construction: the lock must exist, then FinalConstruct
// under a temporary reference (so that a reference taken and dropped inside it does
// not destroy the object). Leaves the count as it found it; never throws.
template <class Object>
HRESULT ComRunFinalConstruct(Object& object) noexcept {
  if (!object.LockIsValid()) return E_OUTOFMEMORY;
  object.InternalAddRef();
  const HRESULT hr = ComGuardedCall([&object] { return object.FinalConstruct(); });
  object.InternalRelease();
  return hr;
}

// Runs FinalRelease at destruction; what it throws is dropped, since a destructor
// cannot report it.
template <class Object>
void ComRunFinalRelease(Object& object) noexcept {
  ComGuardedCall([&object] {
    object.FinalRelease();
    return S_OK;
  });
}

template <class T>
class CComObject final : public T {
 public:
  CComObject() { ComModuleLock::Lock(); }
  ~CComObject() {
    this->InternalMarkDestroying();
    ComRunFinalRelease(static_cast<T&>(*this));
    ComModuleLock::Unlock();
  }

  STDMETHOD(QueryInterface)(REFIID iid, void** object) override {
    return ComTableQueryInterface(static_cast<T*>(this), T::InterfaceTable(), iid, object);
  }
  STDMETHOD_(ULONG, AddRef)() override { return this->InternalAddRef(); }
  STDMETHOD_(ULONG, Release)() override {
    const ULONG count = this->InternalRelease();
    if (count == 0) delete this;
    return count;
  }

  // A new object with FinalConstruct run and no reference taken yet (the caller takes
  // the first). On failure nothing is left: the object is destroyed and *out is null.
  static HRESULT CreateInstance(CComObject** out) noexcept {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    CComObject* made = nullptr;
    HRESULT hr = ComGuardedCall([&made] {
      made = new CComObject();
      return S_OK;
    });
    if (FAILED(hr)) return hr;
    hr = ComRunFinalConstruct(static_cast<T&>(*made));
    if (FAILED(hr)) {
      delete made;
      return hr;
    }
    *out = made;
    return S_OK;
  }

  // A new object, answered for iid: *out holds the only reference.
  static HRESULT CreateInstance(REFIID iid, void** out) noexcept {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    CComObject* made = nullptr;
    const HRESULT hr = CreateInstance(&made);
    if (FAILED(hr)) return hr;
    made->AddRef();
    const HRESULT answered = made->QueryInterface(iid, out);
    made->Release();  // destroys the object when the interface was refused
    return answered;
  }
};
