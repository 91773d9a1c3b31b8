/*
 * Reads members of IVI Configuration Store objects by name through IDispatch and turns the
 * resulting VARIANTs into text, numbers, flags or further objects. A StoreObject carries the path
 * it was reached by, which grows step by step and names the member in error texts. Member reads go
 * through Call, whose raw result is then converted, or checked for an object. Failures come back
 * as an HRESULT; with a reporter they also leave a description, and without one they leave the
 * thread's error information empty.
 */
#include "framework/config_store_reader.h"

#include <oleauto.h>

#include <cstdio>

#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_strings.h"

namespace {

// Extends the owner's path by one step: "IviConfigStore" and SoftwareModules give
// "IviConfigStore.SoftwareModules".
std::string Shown(const StoreObject& owner, const std::wstring& member) {
  return owner.path + "." + WideToNarrow(member.c_str(), member.size(), CP_THREAD_ACP);
}

std::string HexOf(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

// The text ends up as the last part of the sentence built in Failed, so a line break at its end
// would go into the report.
std::string TrimmedEnd(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n' || text.back() == '\t')) {
    text.pop_back();
  }
  return text;
}

// The description of the thread's pending error information, taken; empty when none.
std::string TakePendingDescription() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Out()) != S_OK || !info) return std::string();
  ComBstr text;
  if (FAILED(info->GetDescription(text.Out()))) return std::string();
  return TrimmedEnd(text.ToNarrow(CP_THREAD_ACP));
}

// Null both for a value that holds no object and for an object that refuses IDispatch; the HRESULT
// of that query is dropped, and callers report DISP_E_TYPEMISMATCH instead.
ComPtr<IDispatch> AsDispatch(const VARIANT* value) {
  ComPtr<IDispatch> result;
  if (V_VT(value) == VT_DISPATCH && V_DISPATCH(value)) {
    result = ComPtr<IDispatch>(V_DISPATCH(value));
  } else if (V_VT(value) == VT_UNKNOWN && V_UNKNOWN(value)) {
    V_UNKNOWN(value)->QueryInterface(IID_IDispatch, result.OutVoid());
  }
  return result;
}

// V_UNKNOWN may read either kind of pointer, since both share the VARIANT's union and IDispatch
// derives from IUnknown.
bool IsNone(const VARIANT* value) {
  const VARTYPE type = V_VT(value);
  return type == VT_EMPTY || type == VT_NULL ||
         ((type == VT_DISPATCH || type == VT_UNKNOWN) && V_UNKNOWN(value) == nullptr);
}

// What a member gave no value of, when its value does not convert.
const char* KindOf(VARTYPE type) {
  static const struct {
    VARTYPE type;
    const char* kind;
  } kKinds[] = {{VT_BSTR, "text"}, {VT_BOOL, "boolean"}, {VT_I4, "32-bit integer"}, {VT_R8, "real number"}};
  for (const auto& entry : kKinds) {
    if (entry.type == type) return entry.kind;
  }
  return "value";
}

ComVariant IndexArgument(std::int32_t index) {
  ComVariant argument;
  V_VT(argument.Get()) = VT_I4;
  V_I4(argument.Get()) = index;
  return argument;
}

}  // namespace

HRESULT ConfigStoreReader::Value(const StoreObject& owner, const std::wstring& member, VARIANT* result,
                                 const VARIANT* argument) {
  return Call(owner, member, Shown(owner, member), result, argument);
}

// A member that holds no object is a success with a null object, and the path is set so that the
// caller can still name it. The result must not be the owner itself, because it is reset before
// the call.
HRESULT ConfigStoreReader::Object(const StoreObject& owner, const std::wstring& member, StoreObject* result,
                                  const VARIANT* argument) {
  result->object.Reset();
  const std::string shown = Shown(owner, member);
  ComVariant value;
  const HRESULT hr = Call(owner, member, shown, value.Get(), argument);
  if (FAILED(hr)) return hr;
  result->path = shown;
  if (IsNone(value.Get())) return S_OK;
  result->object = AsDispatch(value.Get());
  return result->object ? S_OK : GaveNo(shown, "object", DISP_E_TYPEMISMATCH);
}

HRESULT ConfigStoreReader::RequiredObject(const StoreObject& owner, const std::wstring& member, StoreObject* result) {
  const HRESULT hr = Object(owner, member, result);
  if (FAILED(hr) || *result) return hr;
  // Object succeeded here, so the path already names the member that turned out to be empty.
  return GaveNo(result->path, "object", E_POINTER);
}

HRESULT ConfigStoreReader::Text(const StoreObject& owner, const std::wstring& member, std::string* text) {
  ComVariant value;
  const HRESULT hr = Converted(owner, member, VT_BSTR, &value);
  // On failure the caller's text keeps its former value; Bool and Long do the same.
  if (SUCCEEDED(hr)) *text = BstrToNarrow(V_BSTR(value.Get()), CP_THREAD_ACP);
  return hr;
}

HRESULT ConfigStoreReader::Bool(const StoreObject& owner, const std::wstring& member, bool* flag) {
  ComVariant value;
  const HRESULT hr = Converted(owner, member, VT_BOOL, &value);
  if (SUCCEEDED(hr)) *flag = V_BOOL(value.Get()) != VARIANT_FALSE;
  return hr;
}

HRESULT ConfigStoreReader::Long(const StoreObject& owner, const std::wstring& member, std::int32_t* number) {
  ComVariant value;
  const HRESULT hr = Converted(owner, member, VT_I4, &value);
  if (SUCCEEDED(hr)) *number = V_I4(value.Get());
  return hr;
}

HRESULT ConfigStoreReader::Count(const StoreObject& collection, std::int32_t* count) {
  return Long(collection, L"Count", count);
}

HRESULT ConfigStoreReader::Item(const StoreObject& collection, std::int32_t index, StoreObject* item) {
  // The temporary argument lives until the end of the full expression, so the reference to its
  // VARIANT stays valid throughout Collected.
  return Collected(collection, *IndexArgument(index).Get(), collection.path + ".Item(" + std::to_string(index) + ")",
                   item);
}

HRESULT ConfigStoreReader::Item(const StoreObject& collection, const std::wstring& name, StoreObject* item) {
  ComVariant argument;
  V_VT(argument.Get()) = VT_BSTR;
  V_BSTR(argument.Get()) = ComBstr::Copy(name.c_str()).Detach();
  // The quotes tell a name from an index in reports: Item("1") against Item(1).
  const std::string shown =
      collection.path + ".Item(\"" + WideToNarrow(name.c_str(), name.size(), CP_THREAD_ACP) + "\")";
  return Collected(collection, *argument.Get(), shown, item);
}

// Asks for another interface of the same object, so the path stays as it is and a failure names
// the object, with the wanted component as the missing kind.
HRESULT ConfigStoreReader::Typed(const StoreObject& object, const IID& iid, const char* name, StoreObject* typed) {
  typed->object.Reset();
  typed->path = object.path;
  if (!object) return GaveNo(object.path, name, E_POINTER);
  // A dual interface begins with the members of IDispatch, answered for that interface.
  const HRESULT hr = object.Get()->QueryInterface(iid, typed->object.OutVoid());
  return FAILED(hr) ? GaveNo(object.path, name, hr) : hr;
}

HRESULT ConfigStoreReader::Call(const StoreObject& owner, const std::wstring& member, const std::string& shown,
                                VARIANT* result, const VARIANT* argument) {
  // Frees what the VARIANT held before Invoke writes over it, so the caller must pass an
  // initialized one.
  VariantClear(result);
  if (!owner) return GaveNo(owner.path, "object", E_POINTER);
  // Error information left pending after a failure is then the store's own.
  SetErrorInfo(0, nullptr);
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(member.c_str())};
  HRESULT hr = owner.Get()->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (SUCCEEDED(hr)) {
    VARIANT arguments[1];
    // A shallow copy: any string or object in it still belongs to the caller's VARIANT, so this
    // one must not be cleared.
    if (argument) arguments[0] = *argument;  // read only by the callee
    DISPPARAMS params = {argument ? arguments : nullptr, nullptr, argument ? 1u : 0u, 0};
    EXCEPINFO exception{};
    // Both flags are passed so that callers need not know whether a member is a method or a
    // property.
    hr = owner.Get()->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params,
                             result, &exception, nullptr);
    // Only this code means that the details are in the EXCEPINFO; other failures, including an
    // unknown member name, look for them in the thread's error information.
    if (hr == DISP_E_EXCEPTION) return Raised(exception, shown);
  }
  return FAILED(hr) ? Failed(shown, hr, TakePendingDescription()) : hr;
}

HRESULT ConfigStoreReader::Converted(const StoreObject& owner, const std::wstring& member, VARTYPE type,
                                     ComVariant* value) {
  const std::string shown = Shown(owner, member);
  ComVariant raw;
  HRESULT hr = Call(owner, member, shown, raw.Get(), nullptr);
  if (FAILED(hr)) return hr;
  // An empty VARIANT converts to "", false or 0, while a VT_NULL one fails and is reported as
  // giving no value of the wanted kind.
  hr = VariantChangeType(value->Get(), raw.Get(), 0, type);
  return FAILED(hr) ? GaveNo(shown, KindOf(type), hr) : hr;
}

// Shared by both Item overloads. Unlike Object, it treats an empty answer as a failure, E_POINTER,
// so a success means that the item holds an object.
HRESULT ConfigStoreReader::Collected(const StoreObject& collection, const VARIANT& key, const std::string& shown,
                                     StoreObject* item) {
  item->object.Reset();
  ComVariant value;
  const HRESULT hr = Call(collection, L"Item", shown, value.Get(), &key);
  if (FAILED(hr)) return hr;
  item->path = shown;
  if (IsNone(value.Get())) return GaveNo(shown, "object", E_POINTER);
  item->object = AsDispatch(value.Get());
  return item->object ? S_OK : GaveNo(shown, "object", DISP_E_TYPEMISMATCH);
}

// The exception a server raised through IDispatch. Its code is the call's result; its own
// description, when it gave one, becomes the thread's error information again.
HRESULT ConfigStoreReader::Raised(EXCEPINFO& exception, const std::string& shown) {
  // A server may put off filling in the strings until asked, so this must run before they are
  // read.
  if (exception.pfnDeferredFillIn != nullptr) exception.pfnDeferredFillIn(&exception);
  // The caller of Invoke owns these three strings; adopting them frees them on every return path
  // below.
  const ComBstr source = ComBstr::Adopt(exception.bstrSource);
  const ComBstr description = ComBstr::Adopt(exception.bstrDescription);
  const ComBstr helpFile = ComBstr::Adopt(exception.bstrHelpFile);
  exception.bstrSource = exception.bstrDescription = exception.bstrHelpFile = nullptr;
  // The server may have left scode at a success value such as 0; the call must still count as
  // failed.
  const HRESULT hr = FAILED(exception.scode) ? exception.scode : DISP_E_EXCEPTION;
  if (description.Length() == 0) return Failed(shown, hr, std::string());
  SetErrorInfo(0, nullptr);
  // The information was cleared just above, so without a reporter nothing stays pending.
  if (reporter_ == nullptr) return hr;
  ComPtr<ICreateErrorInfo> create;
  // The server's source, text and help reference go to the thread unchanged, without passing
  // through the reporter. If the error object cannot be created, only the code reaches the caller.
  if (SUCCEEDED(CreateErrorInfo(create.Out()))) {
    if (source.Get()) create->SetSource(source.Get());
    create->SetDescription(description.Get());
    if (helpFile.Get()) create->SetHelpFile(helpFile.Get());
    create->SetHelpContext(exception.dwHelpContext);
    ComPtr<IErrorInfo> info;
    if (SUCCEEDED(create.As(&info))) SetErrorInfo(0, info.Get());
  }
  return hr;
}

// For an unknown member the text reads "IVI Configuration Store member
// 'IviConfigStore.MasterLocation' failed: HRESULT 0x80020006.", followed by the store's own
// description if there is one.
HRESULT ConfigStoreReader::Failed(const std::string& shown, HRESULT hr, const std::string& storeDescription) {
  std::string text = "IVI Configuration Store member '" + shown + "' failed: HRESULT " + HexOf(hr) + ".";
  if (!storeDescription.empty()) text += " " + storeDescription;
  return Report(hr, text);
}

// For calls that worked but gave nothing usable: a Count that is no number ends in "gave no 32-bit
// integer: HRESULT 0x80020005."
HRESULT ConfigStoreReader::GaveNo(const std::string& shown, const char* kind, HRESULT hr) {
  return Report(hr, "IVI Configuration Store member '" + shown + "' gave no " + kind + ": HRESULT " + HexOf(hr) + ".");
}

// Returns the code it was given, so that callers can report and return in one statement.
HRESULT ConfigStoreReader::Report(HRESULT hr, const std::string& text) {
  if (reporter_ == nullptr) {
    SetErrorInfo(0, nullptr);
    return hr;
  }
  reporter_->ReportUnrecoverableFailure(text);
  return hr;
}
