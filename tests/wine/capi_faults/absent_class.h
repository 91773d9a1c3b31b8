// A class object that answers every creation with REGDB_E_CLASSNOTREG, registered for
// this process under a class identifier while it lives: the class is absent just as
// when nothing is registered, without Wine's search of the registry and for a server
// process, which leaves registry keys, files and events open after every failed
// creation and would hide what the driver itself leaves open.
#pragma once

#include <windows.h>
#include <unknwn.h>

class AbsentClass : public IClassFactory {
 public:
  explicit AbsentClass(REFCLSID clsid) {
    result_ = CoRegisterClassObject(clsid, this, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
  }
  ~AbsentClass() {
    if (SUCCEEDED(result_)) CoRevokeClassObject(cookie_);
  }
  AbsentClass(const AbsentClass&) = delete;
  AbsentClass& operator=(const AbsentClass&) = delete;
  HRESULT Result() const { return result_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
    *out = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  // Lives as long as its registration, which its owner ends.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, void** out) override {
    if (out != nullptr) *out = nullptr;
    return REGDB_E_CLASSNOTREG;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  HRESULT result_ = E_FAIL;
  DWORD cookie_ = 0;
};
