// CComContainedObject<T>: a COM class T living inside another object (the controlling
// unknown), e.g. the inner part of an aggregate. Its QueryInterface, AddRef and Release
// go to the controlling unknown, so every interface it hands out counts on, and answers
// for, the outer object. It takes no reference on the controlling unknown (which owns
// it) and no module lock (its owner holds one). The owner runs FinalConstruct and
// FinalRelease (ComRunFinalConstruct, ComRunFinalRelease) and destroys it.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "platform/com_support/com_interface_table.h"

template <class T>
class CComContainedObject : public T {
 public:
  explicit CComContainedObject(IUnknown* controlling) : controlling_(controlling) {}

  STDMETHOD(QueryInterface)(REFIID iid, void** object) override {
    return controlling_->QueryInterface(iid, object);
  }
  STDMETHOD_(ULONG, AddRef)() override { return controlling_->AddRef(); }
  STDMETHOD_(ULONG, Release)() override { return controlling_->Release(); }

  // The object's own interfaces from T's table, IID_IUnknown excepted (the owner answers
  // that); references taken on them count on the controlling unknown.
  HRESULT OwnQueryInterface(REFIID iid, void** object) {
    return ComTableQueryInterfaceExceptUnknown(static_cast<T*>(this), T::InterfaceTable(), iid,
                                               object);
  }
  IUnknown* GetControllingUnknown() const { return controlling_; }

 private:
  IUnknown* controlling_;
};
