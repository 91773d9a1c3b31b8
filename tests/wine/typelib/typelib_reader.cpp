/*
 * Opens the driver DLL's type library and turns its records into plain values and text that tests
 * can compare. LoadDriverTypeLib yields the library; for a type in it, Describe reads the
 * documentation, Resolve follows a reference to the defining type and library, and Signature
 * renders one method. Signature passes each parameter to TypeText, which calls Resolve, and
 * through it Describe, for user-defined types. Failed COM calls come back as null, empty values or
 * placeholder text instead of an error code.
 */
#include "tests/wine/typelib/typelib_reader.h"

#include <vector>

#include "com/typelib_link/scoped_bstr.h"
#include "com/typelib_link/scoped_type_data.h"
#include "tests/paths/windows_path.h"

namespace qorb::test {

using typelib_link::ScopedBstr;
using typelib_link::ScopedFuncDesc;
using typelib_link::ScopedTypeAttr;

std::wstring DriverDllPath() { return WindowsPath(QORB_DRIVER_DLL); }

ComPtr<ITypeLib> LoadDriverTypeLib() {
  ComPtr<ITypeLib> lib;
  // REGKIND_NONE loads the library without registering it, so a test run leaves the registry as it
  // was.
  if (FAILED(LoadTypeLibEx(DriverDllPath().c_str(), REGKIND_NONE, &lib))) return nullptr;
  return lib;
}

std::string Narrow(const wchar_t* text) {
  std::string out;
  // Each UTF-16 unit outside ASCII becomes one '?'; null text gives an empty string.
  for (; text && *text; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

Doc Describe(ITypeInfo* info, MEMBERID member) {
  ScopedBstr name, help;
  Doc doc;
  if (SUCCEEDED(info->GetDocumentation(member, name.out(), help.out(), &doc.context, nullptr))) {
    doc.name = Narrow(name.get());
    doc.help = Narrow(help.get());
  }
  return doc;
}

Referenced Resolve(ITypeInfo* info, HREFTYPE ref) {
  Referenced r;
  ComPtr<ITypeLib> lib;
  UINT index = 0;
  TLIBATTR* lib_attr = nullptr;
  // The order matters: each call uses the pointer the one before it filled in, and || stops at the
  // first failure.
  if (FAILED(info->GetRefTypeInfo(ref, &r.info)) ||
      FAILED(r.info->GetContainingTypeLib(&lib, &index)) || FAILED(lib->GetLibAttr(&lib_attr)))
    return Referenced{};
  r.library = lib_attr->guid;
  r.major = lib_attr->wMajorVerNum;
  r.minor = lib_attr->wMinorVerNum;
  lib->ReleaseTLibAttr(lib_attr);
  ScopedTypeAttr attr(r.info.Get());
  if (SUCCEEDED(r.info->GetTypeAttr(attr.out()))) r.guid = attr->guid;
  r.name = Describe(r.info.Get()).name;
  return r;
}

namespace {

// Recurses through pointers and arrays, so a VT_PTR to VT_BSTR reads "BSTR*".
std::string TypeText(ITypeInfo* info, const TYPEDESC& t) {
  switch (t.vt) {
    case VT_PTR: return TypeText(info, *t.lptdesc) + "*";
    case VT_SAFEARRAY: return "SAFEARRAY(" + TypeText(info, *t.lptdesc) + ")";
    case VT_USERDEFINED: return Resolve(info, t.hreftype).name;
    case VT_BOOL: return "VARIANT_BOOL";
    case VT_I4: return "long";
    case VT_R8: return "double";
    case VT_BSTR: return "BSTR";
    case VT_HRESULT: return "HRESULT";
    default: return "vt" + std::to_string(t.vt);
  }
}

std::string Direction(USHORT flags) {
  std::string d;
  if (flags & PARAMFLAG_FIN) d += "in";
  if (flags & PARAMFLAG_FOUT) d += d.empty() ? "out" : ",out";
  if (flags & PARAMFLAG_FRETVAL) d += ",retval";
  return "[" + d + "] ";
}

}  // namespace

std::string Signature(ITypeInfo* info, UINT index) {
  ScopedFuncDesc func(info);
  if (FAILED(info->GetFuncDesc(index, func.out()))) return "<no method>";
  // One slot more than the parameters, because GetNames puts the method's own name first;
  // parameter p is names[p + 1].
  std::vector<BSTR> names(func->cParams + 1u, nullptr);
  UINT count = 0;
  info->GetNames(func->memid, names.data(), static_cast<UINT>(names.size()), &count);
  std::string text = func->invkind == INVOKE_PROPERTYGET   ? "get_"
                     : func->invkind == INVOKE_PROPERTYPUT ? "put_"
                                                           : "";
  text += count ? Narrow(names[0]) : "?";
  text += "(";
  for (SHORT p = 0; p < func->cParams; ++p) {
    const ELEMDESC& e = func->lprgelemdescParam[p];
    if (p) text += ", ";
    text += Direction(e.paramdesc.wParamFlags) + TypeText(info, e.tdesc);
    // Readers look names up by member id, which a property's get and put share,
    // so the names reported for a put are its get's; the put's value is unnamed.
    const bool put_value = func->invkind == INVOKE_PROPERTYPUT && p + 1 == func->cParams;
    if (p + 1u < count && !put_value) text += " " + Narrow(names[p + 1]);
  }
  text += ")";
  if (func->elemdescFunc.tdesc.vt != VT_HRESULT) text += " returns " + TypeText(info, func->elemdescFunc.tdesc);
  if (func->funckind != FUNC_PUREVIRTUAL || func->callconv != CC_STDCALL) text += " (not a COM method)";
  // GetNames hands over ownership of the strings, so they are freed here, after their last use.
  for (UINT n = 0; n < count; ++n) SysFreeString(names[n]);
  return text;
}

}  // namespace qorb::test
