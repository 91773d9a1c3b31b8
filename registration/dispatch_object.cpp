/*
 * Calls COM objects by member name and turns each failure into a ComCallError with the best text
 * at hand. Properties, puts and method calls all pass through DispatchObject::Invoke, which finds
 * the member, lays out the arguments, makes the call and reads any exception. When the object's
 * own IDispatch does not know the name, FindInClass searches the interfaces of its class through
 * type information and yields a Member that says which way to call. ObjectOf and TextOf then
 * convert the returned VARIANT to an object or a string.
 */
#include "registration/dispatch_object.h"

#include <ocidl.h>
#include <oleauto.h>

#include "registration/com_call_error.h"

namespace registration {

DispatchArgument DispatchArgument::Text(const std::wstring& text) {
  DispatchArgument argument;
  VARIANT* v = argument.value_.Out();
  V_VT(v) = VT_BSTR;
  // The length is passed, so a text with embedded null characters stays whole.
  V_BSTR(v) = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  // A null BSTR counts as an empty string in COM, so without this check a failed allocation would
  // silently send an empty text.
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
  // The argument holds a reference of its own, so the caller may release its pointer before the
  // call is made. A null object is passed on as a null VT_DISPATCH.
  if (object != nullptr) object->AddRef();
  return argument;
}

namespace {

// A member as found: called through IDispatch::Invoke of `dispatch`, or, for one found
// in the class's type information, through ITypeInfo::Invoke of `info` on `object`.
struct Member {
  // When info is set, Invoke calls through info and object and ignores dispatch; otherwise it
  // calls through dispatch. The id is valid only for the interface it was found in.
  DISPID id = DISPID_UNKNOWN;
  ComPtr<IDispatch> dispatch;
  ComPtr<ITypeInfo> info;
  ComPtr<IUnknown> object;
};

TYPEATTR* AttributesOf(ITypeInfo* info) {
  TYPEATTR* attributes = nullptr;
  return SUCCEEDED(info->GetTypeAttr(&attributes)) ? attributes : nullptr;
}

// How many interfaces the class lists; none when its attributes cannot be read.
WORD ImplementedCount(ITypeInfo* classInfo) {
  TYPEATTR* attributes = AttributesOf(classInfo);
  if (attributes == nullptr) return 0;
  const WORD count = attributes->cImplTypes;
  classInfo->ReleaseTypeAttr(attributes);
  return count;
}

// The type information of the class's interface at `position`; empty when it cannot be read.
ComPtr<ITypeInfo> ImplementedInterface(ITypeInfo* classInfo, UINT position) {
  HREFTYPE reference = 0;
  ComPtr<ITypeInfo> info;
  if (FAILED(classInfo->GetRefTypeOfImplType(position, &reference)) ||
      FAILED(classInfo->GetRefTypeInfo(reference, info.Out()))) {
    return ComPtr<ITypeInfo>();
  }
  return info;
}

// The type information of the object's class: its own answer, else the class of the type
// library that describes its default interface and lists that interface.
ComPtr<ITypeInfo> ClassInfoOf(IDispatch* object) {
  ComPtr<IProvideClassInfo> provider;
  ComPtr<ITypeInfo> info;
  if (SUCCEEDED(object->QueryInterface(IID_IProvideClassInfo, provider.OutVoid())) &&
      SUCCEEDED(provider->GetClassInfo(info.Out())) && info) {
    return info;
  }
  ComPtr<ITypeInfo> defaultInfo;
  ComPtr<ITypeLib> library;
  UINT index = 0;
  if (FAILED(object->GetTypeInfo(0, LOCALE_USER_DEFAULT, defaultInfo.Out())) || !defaultInfo ||
      FAILED(defaultInfo->GetContainingTypeLib(library.Out(), &index))) {
    return ComPtr<ITypeInfo>();
  }
  TYPEATTR* attributes = AttributesOf(defaultInfo.Get());
  if (attributes == nullptr) return ComPtr<ITypeInfo>();
  // Copied because the attributes are gone after ReleaseTypeAttr, while the id is compared
  // throughout the search below.
  const IID defaultId = attributes->guid;
  defaultInfo->ReleaseTypeAttr(attributes);
  const UINT count = library->GetTypeInfoCount();
  // The first coclass that lists the default interface wins, even if several classes of the
  // library share it.
  for (UINT i = 0; i < count; ++i) {
    TYPEKIND kind;
    ComPtr<ITypeInfo> candidate;
    if (FAILED(library->GetTypeInfoType(i, &kind)) || kind != TKIND_COCLASS ||
        FAILED(library->GetTypeInfo(i, candidate.Out()))) {
      continue;
    }
    const WORD implemented = ImplementedCount(candidate.Get());
    for (UINT j = 0; j < implemented; ++j) {
      const ComPtr<ITypeInfo> interfaceInfo = ImplementedInterface(candidate.Get(), j);
      if (!interfaceInfo) continue;
      TYPEATTR* interfaceAttributes = AttributesOf(interfaceInfo.Get());
      if (interfaceAttributes == nullptr) continue;
      const bool lists = IsEqualIID(interfaceAttributes->guid, defaultId) != 0;
      interfaceInfo->ReleaseTypeAttr(interfaceAttributes);
      if (lists) return candidate;
    }
  }
  return ComPtr<ITypeInfo>();
}

// The member `name` in an interface of the object's class, reached through that
// interface; false when no interface of the class has it or the object does not answer
// for the one that has.
bool FindInClass(IDispatch* object, const wchar_t* name, Member* member) {
  const ComPtr<ITypeInfo> classInfo = ClassInfoOf(object);
  if (!classInfo) return false;
  const WORD implemented = ImplementedCount(classInfo.Get());
  for (UINT j = 0; j < implemented; ++j) {
    ComPtr<ITypeInfo> info = ImplementedInterface(classInfo.Get(), j);
    if (!info) continue;
    TYPEATTR* attributes = AttributesOf(info.Get());
    if (attributes == nullptr) continue;
    const IID interfaceId = attributes->guid;
    // A dual interface is described as TKIND_DISPATCH with the dual flag, and a pure dispatch
    // interface as TKIND_DISPATCH without it. For a plain vtable interface both values are false,
    // and it is called through ITypeInfo::Invoke like a dual one.
    const bool dual = attributes->typekind == TKIND_DISPATCH && (attributes->wTypeFlags & TYPEFLAG_FDUAL) != 0;
    const bool dispatchOnly = attributes->typekind == TKIND_DISPATCH && !dual;
    info->ReleaseTypeAttr(attributes);
    // A dual interface is called through its vtable half, which ITypeInfo::Invoke takes.
    if (dual) {
      HREFTYPE vtableHalf = 0;
      ComPtr<ITypeInfo> vtableInfo;
      // Index -1 asks a dual interface's type information for its vtable description. If that
      // fails, info keeps the dispatch description and the search goes on with it.
      if (SUCCEEDED(info->GetRefTypeOfImplType(static_cast<UINT>(-1), &vtableHalf)) &&
          SUCCEEDED(info->GetRefTypeInfo(vtableHalf, vtableInfo.Out()))) {
        info = vtableInfo;
      }
    }
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    MEMBERID id = MEMBERID_NIL;
    if (FAILED(info->GetIDsOfNames(names, 1, &id))) continue;
    ComPtr<IUnknown> answer;
    // The class may list an interface that this object does not hand out; the search then moves
    // on, since a later interface may have a member of the same name.
    if (FAILED(object->QueryInterface(interfaceId, answer.OutVoid())) || !answer) continue;
    member->id = id;
    // The pointer is used as it came from QueryInterface for this interface's id. Asking for
    // IID_IDispatch instead could lead back to the default interface, which did not know the name.
    if (dispatchOnly) {
      // A pure dispatch interface is an IDispatch of its own.
      member->dispatch = ComPtr<IDispatch>(static_cast<IDispatch*>(static_cast<void*>(answer.Get())));
    } else {
      member->info = info;
      member->object = answer;
    }
    return true;
  }
  return false;
}

}  // namespace

// Resolves the name, makes the call and returns its result, which stays empty for a property put.
// The arguments must outlive the call, because the VARIANTs handed to the server are shallow
// copies that still belong to them and are not cleared here.
ComVariant DispatchObject::Invoke(const wchar_t* name, WORD flags,
                                  const std::vector<DispatchArgument>& arguments) const {
  if (!object_) throw ComCallError{E_POINTER, "no object to call"};
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  Member member;
  member.dispatch = object_;
  HRESULT hr = object_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &member.id);
  // Only an unknown name starts the search through the class; any other failure is reported as it
  // is. If the search finds nothing, hr is still DISP_E_UNKNOWNNAME and the check below throws.
  if (hr == DISP_E_UNKNOWNNAME) {
    Member found;
    if (FindInClass(object_.Get(), name, &found)) {
      member = found;
      hr = S_OK;
    }
  }
  if (FAILED(hr)) {
    std::wstring text(name);
    throw ComCallError{hr, "the object has no member " + Utf8(text)};
  }
  // IDispatch takes its arguments last first.
  std::vector<VARIANT> values;
  // For Arguments(a, b) the vector becomes {b, a}, so rgvarg[0] is b.
  for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) values.push_back(it->Value());
  // Automation wants the new value of a put marked with the named argument DISPID_PROPERTYPUT.
  // Named arguments come first in the array, and after the reversal the first entry is the last
  // one given, so the value must be the caller's last argument. A put of one value has cArgs 1 and
  // cNamedArgs 1; a get with one index has 1 and 0.
  const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS parameters = {values.empty() ? nullptr : values.data(), put ? &putId : nullptr,
                           static_cast<UINT>(values.size()), put ? 1u : 0u};
  ComVariant result;
  EXCEPINFO exception = {};
  UINT badArgument = 0;
  SetErrorInfo(0, nullptr);  // nothing an earlier call left is read as this call's text
  if (member.info) {
    hr = member.info->Invoke(member.object.Get(), member.id, flags, &parameters, put ? nullptr : result.Out(),
                             &exception, &badArgument);
  } else {
    hr = member.dispatch->Invoke(member.id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters,
                                 put ? nullptr : result.Out(), &exception, &badArgument);
  }
  if (hr == DISP_E_EXCEPTION) {
    // A server may put off filling in the texts, so this has to run before any field is read.
    if (exception.pfnDeferredFillIn != nullptr) exception.pfnDeferredFillIn(&exception);
    // The caller of Invoke owns the three strings: the description is adopted and freed with its
    // holder, the other two are freed directly.
    const ComBstr description = ComBstr::Adopt(exception.bstrDescription);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrHelpFile);
    // A server may leave scode without a failure code; DISP_E_EXCEPTION then stands in, so the
    // error thrown always carries a failing HRESULT.
    const HRESULT raised = FAILED(exception.scode) ? exception.scode : DISP_E_EXCEPTION;
    // An exception without a description falls back to the thread's error information and then to
    // the system's text for the code.
    const std::string text = description.Length() > 0 ? description.ToNarrow(CP_UTF8) : ErrorTextOf(raised);
    throw ComCallError{raised, text};
  }
  ThrowIfFailed(hr);
  return result;
}

ComVariant DispatchObject::Property(const wchar_t* name, const std::vector<DispatchArgument>& arguments) const {
  return Invoke(name, DISPATCH_PROPERTYGET, arguments);
}

namespace {

// The object a property gave; null for none.
ComPtr<IDispatch> ObjectOf(const ComVariant& value, const wchar_t* name) {
  // Only borrowed from value, which must stay alive until QueryInterface below has taken a
  // reference of its own. VT_EMPTY, VT_NULL and a null pointer all lead to a null result; any
  // other type that is not an object throws.
  IUnknown* unknown = nullptr;
  if (value.Type() == VT_DISPATCH) {
    unknown = V_DISPATCH(value.Get());
  } else if (value.Type() == VT_UNKNOWN) {
    unknown = V_UNKNOWN(value.Get());
  } else if (value.Type() != VT_EMPTY && value.Type() != VT_NULL) {
    throw ComCallError{DISP_E_TYPEMISMATCH, "the member " + Utf8(name) + " gave no object"};
  }
  ComPtr<IDispatch> object;
  if (unknown != nullptr) ThrowIfFailed(unknown->QueryInterface(IID_IDispatch, object.OutVoid()));
  return object;
}

}  // namespace

DispatchObject DispatchObject::ObjectProperty(const wchar_t* name,
                                              const std::vector<DispatchArgument>& arguments) const {
  ComPtr<IDispatch> object = ObjectOf(Property(name, arguments), name);
  if (!object) throw ComCallError{DISP_E_TYPEMISMATCH, "the member " + Utf8(name) + " gave no object"};
  return DispatchObject(std::move(object));
}

DispatchObject DispatchObject::OptionalObjectProperty(const wchar_t* name) const {
  return DispatchObject(ObjectOf(Property(name), name));
}

void DispatchObject::PutProperty(const wchar_t* name, DispatchArgument value) const {
  Invoke(name, DISPATCH_PROPERTYPUT, Arguments(std::move(value)));
}

void DispatchObject::PutReference(const wchar_t* name, DispatchArgument value) const {
  // Built once and kept, because value is moved from here and the second attempt below needs the
  // same argument.
  const std::vector<DispatchArgument> arguments = Arguments(std::move(value));
  try {
    Invoke(name, DISPATCH_PROPERTYPUTREF, arguments);
  } catch (const ComCallError& error) {
    // Any other error comes from a server that may have acted on the call, so it is passed on and
    // not tried again.
    if (error.hr != DISP_E_MEMBERNOTFOUND) throw;
    Invoke(name, DISPATCH_PROPERTYPUT, arguments);
  }
}

ComVariant DispatchObject::Call(const wchar_t* name, const std::vector<DispatchArgument>& arguments) const {
  return Invoke(name, DISPATCH_METHOD, arguments);
}

std::wstring TextOf(const ComVariant& value) {
  ComVariant text;
  // Converts into a separate VARIANT, so value is left unchanged. A VT_I4 of 5 gives "5" and
  // VT_EMPTY gives an empty text, while VT_NULL does not convert and throws.
  ThrowIfFailed(VariantChangeType(text.Get(), const_cast<VARIANT*>(value.Get()), 0, VT_BSTR));
  BSTR b = V_BSTR(text.Get());
  return b == nullptr ? std::wstring() : std::wstring(b, SysStringLen(b));
}

}  // namespace registration
