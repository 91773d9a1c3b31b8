/*
 * Walks a type library and returns its contents as one JSON document. Describe writes the
 * library's own entry through Library, then calls Type for each type, which hands enums to Values,
 * interfaces to Functions and coclasses to Implemented. All of them append to the shared json_, so
 * the order of calls is the order of the output. A failed HRESULT travels back up to Describe,
 * which then drops the text and reports the error.
 */
#include "help/typelib_describe/library_describer.h"

#include <vector>

#include "com/typelib_link/scoped_bstr.h"
#include "com/typelib_link/scoped_type_data.h"
#include "platform/com_support/com_ptr.h"

namespace qorb::help {

using typelib_link::ScopedBstr;
using typelib_link::ScopedFuncDesc;
using typelib_link::ScopedTypeAttr;
using typelib_link::ScopedVarDesc;

namespace {

// MEMBERID_NIL asks for the name of the type itself. A name that cannot be read becomes a question
// mark, so it does not stop the description.
std::wstring Name(ITypeInfo* info, MEMBERID member = MEMBERID_NIL) {
  ScopedBstr name;
  if (FAILED(info->GetDocumentation(member, name.out(), nullptr, nullptr, nullptr))) return L"?";
  return name.c_str();
}

const wchar_t* KindText(TYPEKIND kind) {
  switch (kind) {
    case TKIND_ENUM: return L"enum";
    case TKIND_INTERFACE: return L"interface";
    case TKIND_DISPATCH: return L"dispinterface";
    case TKIND_COCLASS: return L"coclass";
    case TKIND_RECORD: return L"record";
    case TKIND_ALIAS: return L"alias";
    default: return L"other";
  }
}

const wchar_t* InvokeText(INVOKEKIND kind) {
  switch (kind) {
    case INVOKE_PROPERTYGET: return L"get";
    case INVOKE_PROPERTYPUT: return L"put";
    case INVOKE_PROPERTYPUTREF: return L"putref";
    default: return L"method";
  }
}

std::wstring LibraryName(ITypeInfo* info) {
  ComPtr<ITypeLib> lib;
  UINT index = 0;
  ScopedBstr name;
  // Index -1 asks for the documentation of the library itself and not of one of its types.
  if (FAILED(info->GetContainingTypeLib(lib.Out(), &index)) ||
      FAILED(lib.Get()->GetDocumentation(-1, name.out(), nullptr, nullptr, nullptr)))
    return L"?";
  return name.c_str();
}

}  // namespace

// Follows nested descriptions recursively: a pointer to a pointer to a type named IFoo gives
// "IFoo**", and a safe array of BSTR gives "SAFEARRAY(BSTR)".
std::wstring TypeText(ITypeInfo* info, const TYPEDESC& type) {
  switch (type.vt) {
    case VT_PTR: return TypeText(info, *type.lptdesc) + L"*";
    case VT_SAFEARRAY: return L"SAFEARRAY(" + TypeText(info, *type.lptdesc) + L")";
    case VT_USERDEFINED: {
      ComPtr<ITypeInfo> referenced;
      // The reference is only meaningful to the type info it was read from, so info must be the
      // one that supplied this TYPEDESC.
      if (FAILED(info->GetRefTypeInfo(type.hreftype, referenced.Out()))) return L"?";
      return Name(referenced.Get());
    }
    case VT_BOOL: return L"VARIANT_BOOL";
    case VT_I2: return L"short";
    case VT_I4: return L"long";
    case VT_INT: return L"int";
    case VT_UI4: return L"unsigned long";
    case VT_R4: return L"float";
    case VT_R8: return L"double";
    case VT_BSTR: return L"BSTR";
    case VT_VARIANT: return L"VARIANT";
    case VT_UNKNOWN: return L"IUnknown*";
    case VT_DISPATCH: return L"IDispatch*";
    case VT_HRESULT: return L"HRESULT";
    case VT_VOID: return L"void";
    // Types not listed keep their number: VT_UI1 gives "VT 17".
    default: return L"VT " + std::to_wstring(type.vt);
  }
}

// On success the error text is left untouched. On failure the result is empty and error must point
// to a string; it gets the HRESULT as a signed decimal, so 0x80004005 appears as -2147467259.
std::string LibraryDescriber::Describe(std::wstring* error) {
  // A fresh writer lets Describe run again without the text of an earlier call.
  json_ = JsonWriter();
  json_.BeginObject();
  HRESULT hr = Library();
  json_.Key("types");
  json_.BeginArray();
  // Stops at the first type that fails, and writes no types when Library has already failed.
  for (UINT i = 0; SUCCEEDED(hr) && i < library_->GetTypeInfoCount(); ++i) hr = Type(i);
  json_.EndArray();
  json_.EndObject();
  if (FAILED(hr)) {
    *error = L"reading the library failed with HRESULT " + std::to_wstring(hr);
    return {};
  }
  return json_.str();
}

HRESULT LibraryDescriber::Library() {
  ScopedBstr name, help, file;
  // The help context is not asked for here; the entry gets library_context_ instead.
  HRESULT hr = library_->GetDocumentation(-1, name.out(), help.out(), nullptr, file.out());
  if (FAILED(hr)) return hr;
  json_.Key("library");
  json_.BeginObject();
  json_.Key("name");
  json_.Text(name.c_str());
  json_.Key("help");
  json_.Text(help.c_str());
  json_.Key("helpfile");
  json_.Text(file.c_str());
  json_.Key("context");
  json_.Number(library_context_);
  json_.EndObject();
  return S_OK;
}

// Writes keys only, so the caller must have an object open. MEMBERID_NIL describes the type
// itself, any other id one of its members.
void LibraryDescriber::Documentation(ITypeInfo* info, MEMBERID member) {
  ScopedBstr name, help;
  DWORD context = 0;
  info->GetDocumentation(member, name.out(), help.out(), &context, nullptr);
  json_.Key("name");
  json_.Text(name.c_str());
  json_.Key("help");
  json_.Text(help.c_str());
  json_.Key("context");
  json_.Number(context);
}

HRESULT LibraryDescriber::Type(UINT index) {
  ComPtr<ITypeInfo> info;
  HRESULT hr = library_->GetTypeInfo(index, info.Out());
  if (FAILED(hr)) return hr;
  // Declared after info and therefore destroyed before it, while the type info it was built from
  // is still held.
  ScopedTypeAttr attr(info.Get());
  if (FAILED(hr = info.Get()->GetTypeAttr(attr.out()))) return hr;
  json_.BeginObject();
  json_.Key("kind");
  json_.Text(KindText(attr->typekind));
  Documentation(info.Get(), MEMBERID_NIL);
  wchar_t guid[40] = L"";
  // A GUID in braces takes 38 characters and a terminator, so 40 is enough.
  StringFromGUID2(attr->guid, guid, 40);
  json_.Key("guid");
  json_.Text(guid);
  // The other kinds, such as records, aliases and dispinterfaces, get only the common keys above
  // and no member list.
  if (attr->typekind == TKIND_ENUM) hr = Values(info.Get(), *attr);
  if (attr->typekind == TKIND_INTERFACE) hr = Functions(info.Get(), *attr);
  if (attr->typekind == TKIND_COCLASS) hr = Implemented(info.Get(), *attr);
  json_.EndObject();
  return hr;
}

HRESULT LibraryDescriber::Values(ITypeInfo* info, const TYPEATTR& attr) {
  json_.Key("values");
  json_.BeginArray();
  HRESULT hr = S_OK;
  for (UINT i = 0; SUCCEEDED(hr) && i < attr.cVars; ++i) {
    ScopedVarDesc var(info);
    if (FAILED(hr = info->GetVarDesc(i, var.out()))) break;
    VARIANT value;
    VariantInit(&value);
    // lpvarValue is valid only for a constant. Anything else leaves the value empty and is written
    // as 0; a constant of another type, such as a short, is converted to a long first. If the
    // conversion fails, the entry is still completed and the loop then ends.
    if (var->varkind == VAR_CONST) hr = VariantChangeType(&value, var->lpvarValue, 0, VT_I4);
    json_.BeginObject();
    Documentation(info, var->memid);
    json_.Key("value");
    json_.Number(V_VT(&value) == VT_I4 ? V_I4(&value) : 0);
    json_.EndObject();
    VariantClear(&value);
  }
  json_.EndArray();
  return hr;
}

HRESULT LibraryDescriber::Functions(ITypeInfo* info, const TYPEATTR& attr) {
  // Only index 0 is read, since an interface has at most one direct base. If the base cannot be
  // read, the key is left out and the description goes on.
  if (attr.cImplTypes > 0) {
    HREFTYPE base_ref = 0;
    ComPtr<ITypeInfo> base;
    if (SUCCEEDED(info->GetRefTypeOfImplType(0, &base_ref)) &&
        SUCCEEDED(info->GetRefTypeInfo(base_ref, base.Out()))) {
      json_.Key("base");
      json_.Text(Name(base.Get()).c_str());
    }
  }
  json_.Key("functions");
  json_.BeginArray();
  HRESULT hr = S_OK;
  for (UINT i = 0; SUCCEEDED(hr) && i < attr.cFuncs; ++i) hr = Function(info, i);
  json_.EndArray();
  return hr;
}

HRESULT LibraryDescriber::Function(ITypeInfo* info, UINT index) {
  ScopedFuncDesc func(info);
  HRESULT hr = info->GetFuncDesc(index, func.out());
  if (FAILED(hr)) return hr;
  // Slot 0 receives the function's own name and the parameters follow, so two parameters need
  // three slots.
  std::vector<BSTR> names(func->cParams + 1u, nullptr);
  UINT count = 0;
  info->GetNames(func->memid, names.data(), static_cast<UINT>(names.size()), &count);
  json_.BeginObject();
  Documentation(info, func->memid);
  json_.Key("invoke");
  json_.Text(InvokeText(func->invkind));
  json_.Key("result");
  json_.Text(TypeText(info, func->elemdescFunc.tdesc).c_str());
  json_.Key("params");
  json_.BeginArray();
  for (SHORT p = 0; p < func->cParams; ++p) {
    const ELEMDESC& e = func->lprgelemdescParam[p];
    const USHORT flags = e.paramdesc.wParamFlags;
    // A put method's value is stored unnamed; readers report the get's names for it.
    const bool put_value = func->invkind != INVOKE_FUNC && func->invkind != INVOKE_PROPERTYGET &&
                           p + 1 == func->cParams;
    json_.BeginObject();
    json_.Key("name");
    // Parameter p has its name in slot p + 1. With two parameters and only two names returned, the
    // first is named and the second gets an empty text.
    json_.Text(p + 1u < count && !put_value ? names[p + 1] : L"");
    json_.Key("type");
    json_.Text(TypeText(info, e.tdesc).c_str());
    json_.Key("in");
    json_.Boolean((flags & PARAMFLAG_FIN) != 0);
    json_.Key("out");
    json_.Boolean((flags & PARAMFLAG_FOUT) != 0);
    json_.Key("retval");
    json_.Boolean((flags & PARAMFLAG_FRETVAL) != 0);
    json_.EndObject();
  }
  json_.EndArray();
  json_.EndObject();
  // GetNames hands ownership of the strings to the caller. They are freed only here because the
  // parameter loop still reads them.
  for (UINT n = 0; n < count; ++n) SysFreeString(names[n]);
  return S_OK;
}

HRESULT LibraryDescriber::Implemented(ITypeInfo* info, const TYPEATTR& attr) {
  json_.Key("interfaces");
  json_.BeginArray();
  for (UINT i = 0; i < attr.cImplTypes; ++i) {
    HREFTYPE ref = 0;
    ComPtr<ITypeInfo> implemented;
    INT flags = 0;
    HRESULT hr = info->GetRefTypeOfImplType(i, &ref);
    if (SUCCEEDED(hr)) hr = info->GetRefTypeInfo(ref, implemented.Out());
    // The flags are asked for by the position in the coclass and not by the type reference.
    if (SUCCEEDED(hr)) hr = info->GetImplTypeFlags(i, &flags);
    // The array may stay open here, because Describe throws the text away on failure.
    if (FAILED(hr)) return hr;
    json_.BeginObject();
    json_.Key("name");
    json_.Text(Name(implemented.Get()).c_str());
    json_.Key("library");
    // An implemented interface may be defined in another library, so its library is written next
    // to its name.
    json_.Text(LibraryName(implemented.Get()).c_str());
    json_.Key("default");
    json_.Boolean((flags & IMPLTYPEFLAG_FDEFAULT) != 0);
    json_.EndObject();
  }
  json_.EndArray();
  return S_OK;
}

}  // namespace qorb::help
