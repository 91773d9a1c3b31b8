/*
 * Creates the registered trace listeners and sends them events through late-bound IDispatch calls.
 * AddCategoryListeners takes the class list from the shared cache and lets AddListener create the
 * objects; Fire later builds one set of arguments and hands it to InvokeOne for each listener.
 * Fire is static and works on the list it is given, so a caller can pass a copy and need not hold
 * on to the owning object.
 */
#include "framework/trace_listener_list.h"

#include <new>

#include "framework/listener_class_cache.h"
#include "platform/com_support/com_bstr.h"

namespace {

constexpr LCID kUserDefaultLocale = 0x400;

// VARIANT arguments of one call; cleared on every path.
struct EventArguments {
  VARIANT args[4];
  EventArguments() {
    for (VARIANT& a : args) VariantInit(&a);
  }
  ~EventArguments() {
    for (VARIANT& a : args) VariantClear(&a);
  }
};

ComBstr Utf8ToBstr(const std::string& text) {
  // MultiByteToWideChar rejects a zero length, so empty text gets its own path.
  if (text.empty()) return ComBstr::Copy(L"");
  // The first call only measures, in UTF-16 units: the two bytes C3 A9 need a length of 1.
  // SysAllocStringLen adds the terminator itself.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  ComBstr result = ComBstr::Adopt(SysAllocStringLen(nullptr, static_cast<UINT>(length)));
  if (result.Get() == nullptr) throw std::bad_alloc();
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.Get(), length);
  return result;
}

void InvokeOne(IDispatch* listener, DISPPARAMS* params) {
  // A writable array, because GetIDsOfNames takes non-const strings.
  OLECHAR name[] = L"OnTraceEvent";
  LPOLESTR names[] = {name};
  DISPID id = DISPID_UNKNOWN;
  // The id is asked of each listener, since classes may number the method differently; one without
  // the method is passed over.
  if (FAILED(listener->GetIDsOfNames(IID_NULL, names, 1, kUserDefaultLocale, &id))) return;
  VARIANT result;
  VariantInit(&result);
  // Zeroed so that strings the listener leaves unset are null, which SysFreeString accepts. Those
  // it does set belong to the caller and are freed below.
  EXCEPINFO exception = {};
  UINT badArgument = 0;
  listener->Invoke(id, IID_NULL, kUserDefaultLocale, DISPATCH_METHOD, params, &result, &exception,
                   &badArgument);
  VariantClear(&result);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
}

}  // namespace

HRESULT TraceListenerList::AddCategoryListeners() {
  // Emptying the list first means a failed class lookup leaves no listeners from the previous
  // trace.
  Release();
  std::vector<CLSID> classes;
  const HRESULT hr = ListenerClassCache::Instance().Classes(&classes);
  if (FAILED(hr)) return hr;
  for (const CLSID& clsid : classes) AddListener(clsid);
  return S_OK;
}

bool TraceListenerList::AddListener(REFCLSID clsid) {
  ComPtr<IUnknown> object;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, object.OutVoid()))) return false;
  ComPtr<IDispatch> dispatch;
  // Only the IDispatch reference is kept; the IUnknown one is dropped on return.
  if (FAILED(object->QueryInterface(IID_IDispatch, dispatch.OutVoid())) || !dispatch) return false;
  listeners_.push_back(dispatch);
  return true;
}

void TraceListenerList::Fire(const Listeners& listeners, DWORD processId, const std::wstring& baseName,
                             std::int32_t kind, const std::string& utf8Text) {
  if (listeners.empty()) return;
  try {
    // Arguments go in reverse order: the first argument is the last element.
    EventArguments a;
    V_VT(&a.args[3]) = VT_UI4;
    V_UI4(&a.args[3]) = processId;
    V_VT(&a.args[2]) = VT_BSTR;
    // Detach hands the string to the VARIANT, and the destructor of EventArguments frees it after
    // the last listener.
    V_BSTR(&a.args[2]) = ComBstr::Copy(baseName.c_str()).Detach();
    V_VT(&a.args[1]) = VT_I4;
    V_I4(&a.args[1]) = kind;
    V_VT(&a.args[0]) = VT_BSTR;
    V_BSTR(&a.args[0]) = Utf8ToBstr(utf8Text).Detach();
    // Four positional arguments and no named ones.
    DISPPARAMS params = {a.args, nullptr, 4, 0};
    for (const ComPtr<IDispatch>& listener : listeners) InvokeOne(listener.Get(), &params);
  } catch (...) {
    // A listener never affects the traced call.
  }
}
