#include "framework/config_store_access.h"

#include <oleauto.h>
#include <ole2.h>

#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_strings.h"

namespace config_store_access {

const IID kIidIviBoolean = {0xE15B3F6A, 0x90FA, 0x11D5, {0x8F, 0x90, 0x00, 0x60, 0xB0, 0xFC, 0x93, 0x26}};
const IID kIidIviReal = {0xE15B3F6E, 0x90FA, 0x11D5, {0x8F, 0x90, 0x00, 0x60, 0xB0, 0xFC, 0x93, 0x26}};
const IID kIidIviInteger = {0xE15B3F70, 0x90FA, 0x11D5, {0x8F, 0x90, 0x00, 0x60, 0xB0, 0xFC, 0x93, 0x26}};
const IID kIidIviString = {0xE15B3F72, 0x90FA, 0x11D5, {0x8F, 0x90, 0x00, 0x60, 0xB0, 0xFC, 0x93, 0x26}};

namespace {

const CLSID kClsidIviConfigStore = {0xEBC90D48, 0x10D2, 0x4E40, {0xAE, 0x35, 0xC9, 0x93, 0xE1, 0x27, 0xB8, 0x15}};
const IID kIidIviConfigStore = {0xCB1A5E7B, 0xAEE1, 0x4967, {0xB8, 0xB8, 0xF4, 0x90, 0xCA, 0xCA, 0xC9, 0x1E}};

// The exception a server raised through IDispatch, made the thread's error information
// again; its code is the call's result.
HRESULT RaisedError(EXCEPINFO& exception) {
  if (exception.pfnDeferredFillIn != nullptr) exception.pfnDeferredFillIn(&exception);
  const HRESULT hr = FAILED(exception.scode) ? exception.scode : DISP_E_EXCEPTION;
  ComPtr<ICreateErrorInfo> create;
  if (SUCCEEDED(CreateErrorInfo(create.Out()))) {
    if (exception.bstrSource) create->SetSource(exception.bstrSource);
    if (exception.bstrDescription) create->SetDescription(exception.bstrDescription);
    if (exception.bstrHelpFile) create->SetHelpFile(exception.bstrHelpFile);
    create->SetHelpContext(exception.dwHelpContext);
    ComPtr<IErrorInfo> info;
    if (SUCCEEDED(create.As(&info))) SetErrorInfo(0, info.Get());
  }
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return hr;
}

// The class key of the store in the 64-bit view, and in the 32-bit view, where a 32-bit local
// server may be registered alone. The 32-bit view is opened by its path: asking for it with
// KEY_WOW64_32KEY costs ten times as much under Wine (ten requests to the registry server).
constexpr const wchar_t* kStoreClassKeys[] = {L"CLSID\\{EBC90D48-10D2-4E40-AE35-C993E127B815}",
                                              L"Wow6432Node\\CLSID\\{EBC90D48-10D2-4E40-AE35-C993E127B815}"};

bool StoreClassKeyExists() {
  for (const wchar_t* path : kStoreClassKeys) {
    HKEY key = nullptr;
    const LONG result = RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_QUERY_VALUE, &key);
    if (result == ERROR_SUCCESS) RegCloseKey(key);
    // Anything but a plain absence (a key it may not read) counts as a registration.
    if (result != ERROR_FILE_NOT_FOUND) return true;
  }
  return false;
}

// The server contexts to ask for the store class in. A server of the machine, in process or
// not, needs the class key; without one only a class object this process registered itself
// can answer. Asking every context then finds nothing and costs a round trip to the system's
// activation service at every Initialize: most of a millisecond under Wine. The key is looked
// up again each time (a registry read or two), so a server registered or removed between two
// sessions is seen by the second.
DWORD StoreClassContext() { return StoreClassKeyExists() ? CLSCTX_ALL : CLSCTX_INPROC_SERVER; }

HRESULT GetAs(IDispatch* object, const wchar_t* member, VARTYPE type, ComVariant* value) {
  ComVariant raw;
  HRESULT hr = GetValue(object, member, raw.Get());
  if (FAILED(hr)) return hr;
  return VariantChangeType(value->Get(), raw.Get(), 0, type);
}

ComPtr<IDispatch> AsDispatch(const VARIANT* value) {
  ComPtr<IDispatch> result;
  if (V_VT(value) == VT_DISPATCH && V_DISPATCH(value)) {
    result = ComPtr<IDispatch>(V_DISPATCH(value));
  } else if (V_VT(value) == VT_UNKNOWN && V_UNKNOWN(value)) {
    V_UNKNOWN(value)->QueryInterface(IID_IDispatch, result.OutVoid());
  }
  return result;
}

}  // namespace

HRESULT GetValue(IDispatch* object, const wchar_t* member, VARIANT* result, const VARIANT* argument) {
  if (object == nullptr) return E_POINTER;
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(member)};
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  VARIANT arguments[1];
  if (argument) arguments[0] = *argument;  // read only by the callee
  DISPPARAMS params = {argument ? arguments : nullptr, nullptr, argument ? 1u : 0u, 0};
  EXCEPINFO exception{};
  VariantClear(result);
  hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                      &params, result, &exception, nullptr);
  if (hr == DISP_E_EXCEPTION) return RaisedError(exception);
  return hr;
}

HRESULT GetObject(IDispatch* object, const wchar_t* member, ComPtr<IDispatch>* result,
                  const VARIANT* argument) {
  result->Reset();
  ComVariant value;
  const HRESULT hr = GetValue(object, member, value.Get(), argument);
  if (FAILED(hr)) return hr;
  if (V_VT(value.Get()) == VT_EMPTY || V_VT(value.Get()) == VT_NULL) return S_OK;
  if ((V_VT(value.Get()) == VT_DISPATCH || V_VT(value.Get()) == VT_UNKNOWN) && V_UNKNOWN(value.Get()) == nullptr) {
    return S_OK;
  }
  *result = AsDispatch(value.Get());
  return *result ? S_OK : DISP_E_TYPEMISMATCH;
}

HRESULT GetText(IDispatch* object, const wchar_t* member, std::string* text) {
  ComVariant value;
  const HRESULT hr = GetAs(object, member, VT_BSTR, &value);
  if (SUCCEEDED(hr)) *text = BstrToNarrow(V_BSTR(value.Get()), CP_THREAD_ACP);
  return hr;
}

HRESULT GetBool(IDispatch* object, const wchar_t* member, bool* flag) {
  ComVariant value;
  const HRESULT hr = GetAs(object, member, VT_BOOL, &value);
  if (SUCCEEDED(hr)) *flag = V_BOOL(value.Get()) != VARIANT_FALSE;
  return hr;
}

HRESULT GetLong(IDispatch* object, const wchar_t* member, std::int32_t* number) {
  ComVariant value;
  const HRESULT hr = GetAs(object, member, VT_I4, &value);
  if (SUCCEEDED(hr)) *number = V_I4(value.Get());
  return hr;
}

HRESULT GetCount(IDispatch* collection, std::int32_t* count) { return GetLong(collection, L"Count", count); }

HRESULT GetItem(IDispatch* collection, std::int32_t index, ComPtr<IDispatch>* item) {
  ComVariant argument;
  V_VT(argument.Get()) = VT_I4;
  V_I4(argument.Get()) = index;
  return GetObject(collection, L"Item", item, argument.Get());
}

HRESULT GetItem(IDispatch* collection, const std::wstring& name, ComPtr<IDispatch>* item) {
  ComVariant argument;
  V_VT(argument.Get()) = VT_BSTR;
  V_BSTR(argument.Get()) = ComBstr::Copy(name.c_str()).Detach();
  return GetObject(collection, L"Item", item, argument.Get());
}

HRESULT QueryDual(IUnknown* object, const IID& iid, ComPtr<IDispatch>* result) {
  result->Reset();
  if (object == nullptr) return E_POINTER;
  // A dual interface begins with the members of IDispatch, answered for that interface.
  return object->QueryInterface(iid, result->OutVoid());
}

HRESULT OpenConfigStore(ComPtr<IDispatch>* store) {
  store->Reset();
  ComPtr<IUnknown> unknown;
  HRESULT hr = CoCreateInstance(kClsidIviConfigStore, nullptr, StoreClassContext(), IID_IUnknown,
                                unknown.OutVoid());
  if (SUCCEEDED(hr)) hr = OleRun(unknown.Get());
  ComPtr<IDispatch> candidate;
  if (SUCCEEDED(hr)) hr = QueryDual(unknown.Get(), kIidIviConfigStore, &candidate);
  std::string location;
  if (SUCCEEDED(hr)) hr = GetText(candidate.Get(), L"ProcessDefaultLocation", &location);
  if (SUCCEEDED(hr) && location.empty()) hr = GetText(candidate.Get(), L"MasterLocation", &location);
  if (SUCCEEDED(hr)) {
    ComVariant argument;
    V_VT(argument.Get()) = VT_BSTR;
    V_BSTR(argument.Get()) = NarrowToBstr(location, CP_THREAD_ACP);
    ComVariant ignored;
    hr = GetValue(candidate.Get(), L"Deserialize", ignored.Get(), argument.Get());
  }
  if (FAILED(hr)) {
    SetErrorInfo(0, nullptr);
    return hr;
  }
  *store = candidate;
  return S_OK;
}

ComPtr<IIviDriverSession> FindDriverSession(IDispatch* store, const std::string& name) {
  ComVariant argument;
  V_VT(argument.Get()) = VT_BSTR;
  V_BSTR(argument.Get()) = NarrowToBstr(name, CP_THREAD_ACP);
  ComPtr<IDispatch> session;
  if (FAILED(GetObject(store, L"GetDriverSession", &session, argument.Get()))) {
    SetErrorInfo(0, nullptr);
    return ComPtr<IIviDriverSession>();
  }
  return ComPtr<IIviDriverSession>::Adopt(static_cast<IIviDriverSession*>(session.Detach()));
}

ComPtr<IIviSoftwareModule> FindSoftwareModule(IDispatch* store, const std::string& name) {
  ComPtr<IDispatch> modules;
  ComPtr<IDispatch> module;
  if (FAILED(GetObject(store, L"SoftwareModules", &modules)) || !modules ||
      FAILED(GetItem(modules.Get(), NarrowToWide(name, CP_THREAD_ACP), &module))) {
    SetErrorInfo(0, nullptr);
    return ComPtr<IIviSoftwareModule>();
  }
  return ComPtr<IIviSoftwareModule>::Adopt(static_cast<IIviSoftwareModule*>(module.Detach()));
}

}  // namespace config_store_access
