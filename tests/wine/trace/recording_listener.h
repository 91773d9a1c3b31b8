// A trace listener of the tests' own that keeps every event it receives: a class
// registered under the trace-listener category in the prefix's registry and served by a
// class object of this process, both removed again when the registration ends. Tests
// that register it take the registry lock (RESOURCE_LOCK wine_registry).
#pragma once

#include <windows.h>
#include <comcat.h>
#include <oleauto.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "framework/trace_listener_category.h"

namespace trace_test {

struct ListenerEvent {
  DWORD processId;
  std::wstring baseName;
  LONG kind;
  std::string text;  // UTF-8
};

// Every event every recording listener received since the last Clear().
class ListenerEvents {
 public:
  static ListenerEvents& Get() {
    static ListenerEvents events;
    return events;
  }
  void Add(ListenerEvent event) {
    std::lock_guard<std::mutex> hold(lock_);
    events_.push_back(std::move(event));
  }
  std::vector<ListenerEvent> All() {
    std::lock_guard<std::mutex> hold(lock_);
    return events_;
  }
  void Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    events_.clear();
  }

 private:
  std::mutex lock_;
  std::vector<ListenerEvent> events_;
};

// IDispatch with "OnTraceEvent" (or, for the mute kind, without it); it records each
// event and then fails, as a listener's failure must change nothing for the driver.
class RecordingListener : public IDispatch {
 public:
  explicit RecordingListener(bool mute = false) : mute_(mute) { ++Live(); }
  virtual ~RecordingListener() { --Live(); }
  // How many listeners exist now.
  static std::atomic<int>& Live() {
    static std::atomic<int> live{0};
    return live;
  }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (mute_ || count != 1 || lstrcmpiW(names[0], L"OnTraceEvent") != 0) return DISP_E_UNKNOWNNAME;
    ids[0] = kOnTraceEvent;
    return S_OK;
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                      UINT*) override {
    if (id != kOnTraceEvent || !(flags & DISPATCH_METHOD) || params->cArgs != 4) return DISP_E_MEMBERNOTFOUND;
    VARIANT* a = params->rgvarg;  // last argument first
    if (V_VT(&a[3]) != VT_UI4 || V_VT(&a[2]) != VT_BSTR || V_VT(&a[1]) != VT_I4 || V_VT(&a[0]) != VT_BSTR) {
      return DISP_E_TYPEMISMATCH;
    }
    const int length = static_cast<int>(SysStringLen(V_BSTR(&a[0])));
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, V_BSTR(&a[0]), length, nullptr, 0, nullptr, nullptr);
    std::string text(bytes, '\0');
    WideCharToMultiByte(CP_UTF8, 0, V_BSTR(&a[0]), length, &text[0], bytes, nullptr, nullptr);
    ListenerEvents::Get().Add(ListenerEvent{V_UI4(&a[3]), V_BSTR(&a[2]), V_I4(&a[1]), text});
    return E_FAIL;
  }

 private:
  static constexpr DISPID kOnTraceEvent = 7;
  std::atomic<ULONG> refs_{1};
  bool mute_;
};

class RecordingListenerFactory : public IClassFactory {
 public:
  explicit RecordingListenerFactory(bool mute = false) : mute_(mute) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* listener = new RecordingListener(mute_);
    const HRESULT hr = listener->QueryInterface(iid, out);
    listener->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  bool mute_;
};

// The listener class in the category and its class object in the calling thread's
// apartment, for as long as this lives. Ok() tells whether both were made.
class RecordingListenerRegistration {
 public:
  // {0B6E2E0A-6F0C-4D57-9F43-2C1E8D7A5B21}
  static constexpr CLSID kClass = {0x0b6e2e0a, 0x6f0c, 0x4d57, {0x9f, 0x43, 0x2c, 0x1e, 0x8d, 0x7a, 0x5b, 0x21}};

  RecordingListenerRegistration() {
    ListenerEvents::Get().Clear();
    categoryExisted_ = KeyExists(L"Component Categories\\" + GuidText(kTraceListenerCategory));
    if (FAILED(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                                reinterpret_cast<void**>(&registrar_)))) {
      return;
    }
    CATEGORYINFO info = {kTraceListenerCategory, 0x409, L"Trace listeners"};
    registrar_->RegisterCategories(1, &info);
    CATID category[] = {kTraceListenerCategory};
    ok_ = registrar_->RegisterClassImplCategories(kClass, 1, category) == S_OK &&
          CoRegisterClassObject(kClass, &factory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_) == S_OK;
  }
  ~RecordingListenerRegistration() {
    if (cookie_) CoRevokeClassObject(cookie_);
    if (registrar_ == nullptr) return;
    CATID category[] = {kTraceListenerCategory};
    registrar_->UnRegisterClassImplCategories(kClass, 1, category);
    RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + GuidText(kClass)).c_str());
    if (!categoryExisted_) registrar_->UnRegisterCategories(1, category);
    registrar_->Release();
  }
  RecordingListenerRegistration(const RecordingListenerRegistration&) = delete;
  RecordingListenerRegistration& operator=(const RecordingListenerRegistration&) = delete;

  bool Ok() const { return ok_; }

 private:
  static std::wstring GuidText(const GUID& guid) {
    wchar_t text[64];
    StringFromGUID2(guid, text, 64);
    return text;
  }
  static bool KeyExists(const std::wstring& key) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
  }

  RecordingListenerFactory factory_;
  ICatRegister* registrar_ = nullptr;
  DWORD cookie_ = 0;
  bool categoryExisted_ = false;
  bool ok_ = false;
};

}  // namespace trace_test
