// The base of every object of the stand-in: one dual interface (with the interfaces it
// derives from), its IDispatch served from the type library (where a test's fault, when
// one is set, takes effect), error information support and the counted IUnknown of
// counted_object.h.
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <oleauto.h>

#include <new>
#include <string>
#include <utility>

#include "platform/com_support/com_ptr.h"
#include "platform/ivi_config_server/counted_object.h"
#include "platform/ivi_config_server/standin_module.h"
#include "platform/ivi_config_server/test_fault.h"

template <class Interface, class... Ancestors>
class DualObject : public CountedObject<Interface, ISupportErrorInfo> {
 public:
  DualObject() { GetStandInTypeInfo(__uuidof(Interface), typeInfo_.Out()); }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = typeInfo_ ? 1 : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    if (info == nullptr) return E_POINTER;
    *info = nullptr;
    if (index != 0 || !typeInfo_) return DISP_E_BADINDEX;
    *info = typeInfo_.Get();
    (*info)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    if (!typeInfo_) return E_UNEXPECTED;
    if (count > 0 && ids != nullptr &&
        FindTestFault(typeInfo_.Get(), names[0]).kind == TestFaultKind::kUnknownName) {
      ids[0] = DISPID_UNKNOWN;
      return DISP_E_UNKNOWNNAME;
    }
    return DispGetIDsOfNames(typeInfo_.Get(), names, count, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override {
    if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (!typeInfo_) return E_UNEXPECTED;
    std::wstring member;
    const TestFault fault = FindTestFault(typeInfo_.Get(), id, &member);
    if (fault.kind != TestFaultKind::kNone && fault.kind != TestFaultKind::kUnknownName) {
      return ApplyTestFault(fault, member, result, exception);
    }
    return DispInvoke(static_cast<Interface*>(this), typeInfo_.Get(), id, flags, params, result,
                      exception, argumentError);
  }

  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override {
    return IsOwn(iid) ? S_OK : S_FALSE;
  }

 protected:
  // The object itself for its class's private identifier (see own_object.h); none here.
  virtual void* Self(REFIID) { return nullptr; }

  void* Find(REFIID iid) override {
    if (void* self = Self(iid)) return self;
    if (IsEqualIID(iid, IID_ISupportErrorInfo)) return static_cast<ISupportErrorInfo*>(this);
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsOwn(iid)) {
      return static_cast<Interface*>(this);
    }
    return nullptr;
  }

 private:
  static bool IsOwn(REFIID iid) {
    return IsEqualIID(iid, __uuidof(Interface)) || (IsEqualIID(iid, __uuidof(Ancestors)) || ...);
  }

  ComPtr<ITypeInfo> typeInfo_;
};

// A new object handed out through an [out] parameter with its one reference.
template <class Object, class Target, class... Args>
HRESULT MakeObject(Target** out, Args&&... args) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  try {
    *out = new Object(std::forward<Args>(args)...);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// Runs a method body so that no exception leaves it.
template <class Body>
HRESULT NoThrow(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}
