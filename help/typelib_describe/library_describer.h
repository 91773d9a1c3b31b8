// Describes a type library as JSON, as a COM client reads it: the library, then each
// type in library order with its help string and help context, an enumeration's
// values, an interface's methods with their parameters, and a class's interfaces.
// The help file and the help-context map are generated from this description.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

#include "help/typelib_describe/json_writer.h"

namespace qorb::help {

class LibraryDescriber {
 public:
  // `library_context` is the library's own help context, read from the library's
  // header (some readers report another field of the header in its place).
  LibraryDescriber(ITypeLib* library, DWORD library_context)
      : library_(library), library_context_(library_context) {}

  // The description, or an empty text with the reason in `error`.
  std::string Describe(std::wstring* error);

 private:
  HRESULT Library();
  HRESULT Type(UINT index);
  HRESULT Values(ITypeInfo* info, const TYPEATTR& attr);
  HRESULT Functions(ITypeInfo* info, const TYPEATTR& attr);
  HRESULT Function(ITypeInfo* info, UINT index);
  HRESULT Implemented(ITypeInfo* info, const TYPEATTR& attr);
  void Documentation(ITypeInfo* info, MEMBERID member);

  ITypeLib* library_;
  DWORD library_context_;
  JsonWriter json_;
};

// The text a declaration uses for a parameter's or result's type ("long",
// "BSTR*", "SAFEARRAY(double)*", an enumeration's or interface's name).
std::wstring TypeText(ITypeInfo* info, const TYPEDESC& type);

}  // namespace qorb::help
