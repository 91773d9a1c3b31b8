/*
 * Implements class objects that pass each creation request to the function given to Create, with
 * ComGuardedCall keeping exceptions from crossing the COM boundary. Two counts stay separate:
 * refs_ decides when the factory deletes itself, while LockServer changes only the module-wide
 * lock count.
 */
#include "platform/com_support/com_class_factory.h"

#include "platform/com_support/com_exception_guard.h"
#include "platform/com_support/com_module_lock.h"

HRESULT ComClassFactory::Create(ComCreatorFunction creator, IClassFactory** out) noexcept {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (creator == nullptr) return E_INVALIDARG;
  return ComGuardedCall([creator, out] {
    *out = new ComClassFactory(creator);
    return S_OK;
  });
}

STDMETHODIMP ComClassFactory::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) ComClassFactory::AddRef() { return static_cast<ULONG>(++refs_); }

STDMETHODIMP_(ULONG) ComClassFactory::Release() {
  // The decision uses the decrement's own result: reading refs_ again could see another thread's
  // change, and after the delete the member is gone.
  const LONG count = --refs_;
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

STDMETHODIMP ComClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  return ComGuardedCall([&] { return creator_(outer, iid, object); });
}

STDMETHODIMP ComClassFactory::LockServer(BOOL lock) {
  if (lock) {
    ComModuleLock::Lock();
  } else {
    ComModuleLock::Unlock();
  }
  return S_OK;
}
