#include "registration/dispatch_object.h"

#include <oleauto.h>

#include "registration/com_call_error.h"

namespace registration {

DispatchArgument DispatchArgument::Text(const std::wstring& text) {
  DispatchArgument argument;
  VARIANT* v = argument.value_.Out();
  V_VT(v) = VT_BSTR;
  V_BSTR(v) = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (V_BSTR(v) == nullptr) throw std::bad_alloc();
  return argument;
}

DispatchArgument DispatchArgument::Long(long value) {
  DispatchArgument argument;
  VARIANT* v = argument.value_.Out();
  V_VT(v) = VT_I4;
  V_I4(v) = value;
  return argument;
}

DispatchArgument DispatchArgument::Object(IDispatch* object) {
  DispatchArgument argument;
  VARIANT* v = argument.value_.Out();
  V_VT(v) = VT_DISPATCH;
  V_DISPATCH(v) = object;
  if (object != nullptr) object->AddRef();
  return argument;
}

ComVariant DispatchObject::Invoke(const wchar_t* name, WORD flags, const std::vector<DispatchArgument>& arguments,
                                  bool put) const {
  if (!object_) throw ComCallError{E_POINTER, "no object to call"};
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = object_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) {
    std::wstring member(name);
    throw ComCallError{hr, "the object has no member " + Utf8(member)};
  }
  // IDispatch takes its arguments last first.
  std::vector<VARIANT> values;
  for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) values.push_back(it->Value());
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS parameters = {values.empty() ? nullptr : values.data(), put ? &putId : nullptr,
                           static_cast<UINT>(values.size()), put ? 1u : 0u};
  ComVariant result;
  EXCEPINFO exception = {};
  UINT badArgument = 0;
  SetErrorInfo(0, nullptr);  // nothing an earlier call left is read as this call's text
  hr = object_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters, put ? nullptr : result.Out(),
                       &exception, &badArgument);
  if (hr == DISP_E_EXCEPTION) {
    if (exception.pfnDeferredFillIn != nullptr) exception.pfnDeferredFillIn(&exception);
    const ComBstr description = ComBstr::Adopt(exception.bstrDescription);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrHelpFile);
    const HRESULT raised = FAILED(exception.scode) ? exception.scode : DISP_E_EXCEPTION;
    const std::string text = description.Length() > 0 ? description.ToNarrow(CP_UTF8) : ErrorTextOf(raised);
    throw ComCallError{raised, text};
  }
  ThrowIfFailed(hr);
  return result;
}

ComVariant DispatchObject::Property(const wchar_t* name, const std::vector<DispatchArgument>& arguments) const {
  return Invoke(name, DISPATCH_PROPERTYGET, arguments, false);
}

DispatchObject DispatchObject::ObjectProperty(const wchar_t* name,
                                              const std::vector<DispatchArgument>& arguments) const {
  ComVariant value = Property(name, arguments);
  IUnknown* unknown = nullptr;
  if (value.Type() == VT_DISPATCH) {
    unknown = V_DISPATCH(value.Get());
  } else if (value.Type() == VT_UNKNOWN) {
    unknown = V_UNKNOWN(value.Get());
  }
  if (unknown == nullptr) {
    throw ComCallError{DISP_E_TYPEMISMATCH, "the member " + Utf8(name) + " gave no object"};
  }
  ComPtr<IDispatch> object;
  ThrowIfFailed(unknown->QueryInterface(IID_IDispatch, object.OutVoid()));
  return DispatchObject(std::move(object));
}

void DispatchObject::PutProperty(const wchar_t* name, DispatchArgument value) const {
  Invoke(name, DISPATCH_PROPERTYPUT, Arguments(std::move(value)), true);
}

ComVariant DispatchObject::Call(const wchar_t* name, const std::vector<DispatchArgument>& arguments) const {
  return Invoke(name, DISPATCH_METHOD, arguments, false);
}

std::wstring TextOf(const ComVariant& value) {
  ComVariant text;
  ThrowIfFailed(VariantChangeType(text.Get(), const_cast<VARIANT*>(value.Get()), 0, VT_BSTR));
  BSTR b = V_BSTR(text.Get());
  return b == nullptr ? std::wstring() : std::wstring(b, SysStringLen(b));
}

}  // namespace registration
