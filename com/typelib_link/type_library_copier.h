// Rebuilds a type library through the system's type-library writer, type by type,
// and on the way makes chosen coclasses list interfaces of an imported library.
//
// Why: the IDL compiler writes a local copy of every imported interface that a
// coclass lists, so a coclass cannot refer to an interface of another library.
// Rebuilding lets the coclass refer to the imported interface itself (its own
// identifier, resolved through the imported library), as COM clients expect.
#pragma once

#include <windows.h>
#include <oleauto.h>
#include <wrl/client.h>

#include <deque>
#include <string>
#include <vector>

namespace qorb::typelib_link {

using Microsoft::WRL::ComPtr;

// Interfaces of an imported library to insert into a coclass's interface list,
// before the interface that sits at `position` in the compiled library.
struct CoclassInsertion {
  std::wstring coclass;
  UINT position = 0;
  std::vector<std::wstring> interfaces;
};

class TypeLibraryCopier {
 public:
  // `imported` is the library the inserted interfaces are taken from. The
  // library's own help context is given, not read: the system's reader reports
  // another header field in its place (always 0 here).
  TypeLibraryCopier(ComPtr<ITypeLib> source, ComPtr<ITypeLib> imported,
                    DWORD library_help_context);

  // Writes the rebuilt library to `output`; the first failure ends it with its
  // HRESULT and a description in error().
  HRESULT Write(const std::wstring& output, const std::vector<CoclassInsertion>& insertions);
  const std::wstring& error() const { return error_; }

 private:
  HRESULT Fail(HRESULT hr, const std::wstring& what);
  HRESULT CopyLibraryAttributes();
  HRESULT CreateTypes();
  HRESULT CopyType(UINT index, const std::vector<CoclassInsertion>& insertions);
  HRESULT CopyImplTypes(ITypeInfo* from, ICreateTypeInfo2* to, const TYPEATTR& attr,
                        const CoclassInsertion* insertion);
  HRESULT InsertImported(ICreateTypeInfo2* to, const CoclassInsertion& insertion, UINT* next);
  HRESULT CopyVars(ITypeInfo* from, ICreateTypeInfo2* to, const TYPEATTR& attr,
                   DWORD type_context);
  HRESULT CopyFuncs(ITypeInfo* from, ICreateTypeInfo2* to, const TYPEATTR& attr);
  HRESULT MapRef(ITypeInfo* from, HREFTYPE ref, ICreateTypeInfo2* to, HREFTYPE* mapped);
  HRESULT MapTypeDesc(ITypeInfo* from, const TYPEDESC& in, ICreateTypeInfo2* to, TYPEDESC* out);
  HRESULT MapElemDesc(ITypeInfo* from, const ELEMDESC& in, ICreateTypeInfo2* to, ELEMDESC* out);

  ComPtr<ITypeLib> source_;
  ComPtr<ITypeLib> imported_;
  ComPtr<ICreateTypeLib2> target_;
  std::vector<ComPtr<ICreateTypeInfo2>> types_;
  std::vector<ULONG> instance_sizes_;  // of the compiled library, by type index
  // Type descriptions handed to the writer must stay put until it has copied them.
  std::deque<TYPEDESC> typedesc_arena_;
  DWORD library_help_context_;
  size_t applied_ = 0;
  std::wstring error_;
};

}  // namespace qorb::typelib_link
