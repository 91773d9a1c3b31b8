// The IUnknown every object of the stand-in shares: a reference count that also keeps the
// DLL loaded, and a QueryInterface that answers whatever the class's Find names. The
// interfaces are bases of this one class so that its three methods serve all of them.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>

#include "platform/ivi_config_server/standin_module.h"

template <class... Interfaces>
class CountedObject : public Interfaces... {
 public:
  CountedObject() { AddModuleReference(); }
  CountedObject(const CountedObject&) = delete;
  CountedObject& operator=(const CountedObject&) = delete;
  virtual ~CountedObject() { ReleaseModuleReference(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    void* found = Find(iid);
    if (found == nullptr) return E_NOINTERFACE;
    *out = found;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  // The object as the interface `iid` names, without a new reference; null when it has none.
  virtual void* Find(REFIID iid) = 0;

 private:
  std::atomic<ULONG> references_{1};
};
