/*
 * Creates the store object in-process, reads its MasterLocation and passes that path to
 * Deserialize, with the first failing step becoming the returned text. Both calls go through
 * invoke, which looks the member up by name and, when the server raises an exception, moves its
 * description into the thread's error info and its code into the HRESULT.
 */
#include "store_probe.h"

#include <objbase.h>
#include <oleauto.h>

#include "com_text.h"

namespace qorb_setup {

namespace {

const CLSID kStoreClass = {0xEBC90D48, 0x10D2, 0x4E40, {0xAE, 0x35, 0xC9, 0x93, 0xE1, 0x27, 0xB8, 0x15}};

// Only a successful CoInitializeEx is undone. S_FALSE, for a thread already initialized, counts as
// success and needs its own CoUninitialize; a thread in a different apartment mode gives a
// failure, which must not be balanced.
class ComApartment {
 public:
  ComApartment() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  HRESULT hr_;
};

class Variant {
 public:
  Variant() { VariantInit(&v_); }
  ~Variant() { VariantClear(&v_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  VARIANT* get() { return &v_; }

 private:
  VARIANT v_;
};

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() {
    if (p_) p_->Release();
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  // Does not release a pointer already held, so it is meant for an empty ComPtr.
  T** out() { return &p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

HRESULT invoke(IDispatch* object, const wchar_t* name, WORD kind, VARIANT* argument, VARIANT* result) {
  DISPID id = 0;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  DISPPARAMS params = {argument, nullptr, argument ? 1u : 0u, 0};
  EXCEPINFO exception = {};
  hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, result, &exception, nullptr);
  if (hr == DISP_E_EXCEPTION) {
    // A server may put off filling in the exception's strings; they must be fetched before the
    // description is read.
    if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
    if (exception.bstrDescription) {
      ICreateErrorInfo* create = nullptr;
      if (SUCCEEDED(CreateErrorInfo(&create))) {
        create->SetDescription(exception.bstrDescription);
        IErrorInfo* info = nullptr;
        if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
          // SetErrorInfo takes its own reference, so the local one is released next.
          SetErrorInfo(0, info);
          info->Release();
        }
        create->Release();
      }
    }
    // The scode may hold no failure; E_FAIL then keeps the exception from looking like success.
    hr = FAILED(exception.scode) ? exception.scode : E_FAIL;
    // The caller of Invoke owns these strings, and SysFreeString accepts null.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
  }
  return hr;
}

}  // namespace

std::wstring master_store_problem() {
  // Declared first so that it is destroyed last: the store must be released before COM is shut
  // down on this thread.
  ComApartment apartment;
  ComPtr<IDispatch> store;
  HRESULT hr = CoCreateInstance(kStoreClass, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(store.out()));
  if (FAILED(hr)) return L"the Configuration Server cannot be started: " + hresult_text(hr);
  Variant location;
  hr = invoke(store.get(), L"MasterLocation", DISPATCH_PROPERTYGET, nullptr, location.get());
  // A call that succeeds with another type has no failing HRESULT of its own, so the type mismatch
  // code is reported.
  if (FAILED(hr) || V_VT(location.get()) != VT_BSTR)
    return L"the master Configuration Store's location cannot be read: " +
           hresult_text(FAILED(hr) ? hr : DISP_E_TYPEMISMATCH);
  // A null BSTR stands for an empty string, but std::wstring cannot be built from a null pointer.
  std::wstring path = V_BSTR(location.get()) ? V_BSTR(location.get()) : L"";
  Variant argument;
  V_VT(argument.get()) = VT_BSTR;
  V_BSTR(argument.get()) = SysAllocString(path.c_str());
  hr = invoke(store.get(), L"Deserialize", DISPATCH_METHOD, argument.get(), nullptr);
  if (FAILED(hr)) return L"the master Configuration Store " + path + L" cannot be read: " + hresult_text(hr);
  return {};
}

}  // namespace qorb_setup
