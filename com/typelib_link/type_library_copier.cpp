/*
 * Rebuilds a type library as a new 64-bit one, adding interfaces from an imported library to
 * chosen coclasses and setting a given library help context. Write drives it all: library
 * attributes, an empty type for each source type, their contents, layout, saving, and a patch of
 * the saved file. types_ and instance_sizes_ share the source's type indexes, which lets MapRef
 * point a copied reference at the copied type. Failures travel up as HRESULTs, with the first
 * reported text kept in error_. One object serves one Write, because the recorded sizes and the
 * insertion count are not reset.
 */
#include "com/typelib_link/type_library_copier.h"

#include <utility>

#include "com/typelib_link/instance_size_patch.h"
#include "com/typelib_link/scoped_bstr.h"
#include "com/typelib_link/scoped_type_data.h"

namespace qorb::typelib_link {

namespace {

// Eight digits with the prefix take 10 characters and a terminator, within the 16 available:
// E_FAIL gives 0x80004005. The cast matches the unsigned format, as HRESULT is signed.
std::wstring Hex(HRESULT hr) {
  wchar_t text[16];
  swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

// Name, help string and help context of a type (index) or of the library (-1).
struct Documentation {
  // Use a fresh object for each read: out() exposes the raw pointer without freeing an earlier
  // string. A null string means the source has none, and the copying code then skips the matching
  // setter.
  ScopedBstr name, doc, help_file;
  DWORD context = 0;
};

HRESULT ReadDocumentation(ITypeLib* lib, INT index, Documentation* d) {
  return lib->GetDocumentation(index, d->name.out(), d->doc.out(), &d->context,
                               d->help_file.out());
}

// With MEMBERID_NIL this gives the documentation of the type itself, otherwise that of one member.
HRESULT ReadDocumentation(ITypeInfo* info, MEMBERID member, Documentation* d) {
  return info->GetDocumentation(member, d->name.out(), d->doc.out(), &d->context,
                                d->help_file.out());
}

// Names must match exactly, including case. The result points into the caller's vector. The first
// of two entries for one coclass wins, so the second is never applied and Write fails its count
// check.
const CoclassInsertion* FindInsertion(const std::vector<CoclassInsertion>& insertions,
                                      const wchar_t* name) {
  for (const auto& insertion : insertions)
    if (insertion.coclass == name) return &insertion;
  return nullptr;
}

}  // namespace

TypeLibraryCopier::TypeLibraryCopier(ComPtr<ITypeLib> source, ComPtr<ITypeLib> imported,
                                     DWORD library_help_context)
    : source_(std::move(source)),
      imported_(std::move(imported)),
      library_help_context_(library_help_context) {}

// Returns hr unchanged so that callers can report and return in one statement. A later message
// never replaces the first: "saving x.tlb" with E_FAIL becomes "saving x.tlb failed (0x80004005)".
HRESULT TypeLibraryCopier::Fail(HRESULT hr, const std::wstring& what) {
  if (error_.empty()) error_ = what + L" failed (" + Hex(hr) + L")";
  return hr;
}

HRESULT TypeLibraryCopier::Write(const std::wstring& output,
                                 const std::vector<CoclassInsertion>& insertions) {
  HRESULT hr = CreateTypeLib2(SYS_WIN64, output.c_str(), &target_);
  if (FAILED(hr)) return Fail(hr, L"creating " + output);
  if (FAILED(hr = CopyLibraryAttributes()) || FAILED(hr = CreateTypes())) return hr;
  for (UINT i = 0; i < types_.size(); ++i)
    if (FAILED(hr = CopyType(i, insertions))) return hr;
  // InsertImported counts each insertion it starts. Checking here, before saving, means that a
  // misspelled coclass name fails the call instead of yielding a library that lacks the
  // interfaces.
  if (applied_ != insertions.size())
    return Fail(TYPE_E_ELEMENTNOTFOUND, L"finding every coclass to insert into");
  // Layout waits until every type is filled, since a type may depend on one that comes later in
  // the library.
  for (auto& type : types_)
    if (FAILED(hr = type->LayOut())) return Fail(hr, L"laying out a type");
  if (FAILED(hr = target_->SaveAllChanges())) return Fail(hr, L"saving " + output);
  // The writer chooses its own instance sizes (the pointer size for an
  // enumeration); the compiled library's are the right ones.
  types_.clear();
  // The patch opens the file with no sharing, so a handle still held by the writer would make it
  // fail. The created types are released along with the library for the same reason.
  target_.Reset();
  std::wstring what;
  if (FAILED(hr = PatchInstanceSizes(output, instance_sizes_, &what))) return Fail(hr, what);
  return S_OK;
}

HRESULT TypeLibraryCopier::CopyLibraryAttributes() {
  TLIBATTR* attr = nullptr;
  HRESULT hr = source_->GetLibAttr(&attr);
  if (FAILED(hr)) return Fail(hr, L"reading the library attributes");
  // Taken by value so that the source's structure can be released at once, ahead of all the
  // returns below.
  TLIBATTR a = *attr;
  source_->ReleaseTLibAttr(attr);
  Documentation d;
  if (FAILED(hr = ReadDocumentation(source_.Get(), -1, &d)))
    return Fail(hr, L"reading the library documentation");
  // The chain stops at the first failing setter, so hr holds that setter's code.
  // LIBFLAG_FHASDISKIMAGE is masked out because it describes the loaded source's presence on disk,
  // not a trait to copy. The help context comes from the constructor, not from the source.
  if (FAILED(hr = target_->SetName(d.name.get())) || FAILED(hr = target_->SetGuid(a.guid)) ||
      FAILED(hr = target_->SetLcid(a.lcid)) ||
      FAILED(hr = target_->SetVersion(a.wMajorVerNum, a.wMinorVerNum)) ||
      FAILED(hr = target_->SetLibFlags(a.wLibFlags & ~LIBFLAG_FHASDISKIMAGE)) ||
      FAILED(hr = target_->SetHelpContext(library_help_context_)) ||
      (d.doc.get() && FAILED(hr = target_->SetDocString(d.doc.get()))) ||
      (d.help_file.get() && FAILED(hr = target_->SetHelpFileName(d.help_file.get()))))
    return Fail(hr, L"writing the library attributes");
  return S_OK;
}

// All types exist before any is filled, so that members may refer to types
// defined further down. The writer keeps the order, so indexes carry over.
HRESULT TypeLibraryCopier::CreateTypes() {
  for (UINT i = 0; i < source_->GetTypeInfoCount(); ++i) {
    TYPEKIND kind;
    Documentation d;
    HRESULT hr = source_->GetTypeInfoType(i, &kind);
    if (SUCCEEDED(hr)) hr = ReadDocumentation(source_.Get(), static_cast<INT>(i), &d);
    if (FAILED(hr)) return Fail(hr, L"reading type " + std::to_wstring(i));
    // Other kinds, such as aliases, records and dispinterfaces, are refused by name rather than
    // copied incompletely.
    if (kind != TKIND_ENUM && kind != TKIND_INTERFACE && kind != TKIND_COCLASS)
      return Fail(E_NOTIMPL, std::wstring(L"type kind of ") + d.name.c_str());
    ComPtr<ICreateTypeInfo> created;
    ComPtr<ICreateTypeInfo2> created2;
    if (FAILED(hr = target_->CreateTypeInfo(d.name.get(), kind, &created)) ||
        FAILED(hr = created.As(&created2)))
      return Fail(hr, std::wstring(L"creating type ") + d.name.c_str());
    // Both vectors grow together, once per source type, so entry i belongs to source type i. The
    // size stays 0 until CopyType reads the real one.
    types_.push_back(created2);
    instance_sizes_.push_back(0);
  }
  return S_OK;
}

HRESULT TypeLibraryCopier::CopyType(UINT index, const std::vector<CoclassInsertion>& insertions) {
  ComPtr<ITypeInfo> from;
  HRESULT hr = source_->GetTypeInfo(index, &from);
  if (FAILED(hr)) return Fail(hr, L"reading type " + std::to_wstring(index));
  ICreateTypeInfo2* to = types_[index].Get();
  // Declared after from, so it is destroyed first: the release call goes through a raw pointer to
  // that type info, which must still be alive.
  ScopedTypeAttr attr(from.Get());
  Documentation d;
  if (FAILED(hr = from->GetTypeAttr(attr.out())) ||
      FAILED(hr = ReadDocumentation(from.Get(), MEMBERID_NIL, &d)))
    return Fail(hr, L"reading type " + std::to_wstring(index));
  const std::wstring name = d.name.c_str();
  // Only noted here; it reaches the library when Write patches the saved file.
  instance_sizes_[index] = attr->cbSizeInstance;
  if (FAILED(hr = to->SetGuid(attr->guid)) || FAILED(hr = to->SetTypeFlags(attr->wTypeFlags)) ||
      FAILED(hr = to->SetVersion(attr->wMajorVerNum, attr->wMinorVerNum)) ||
      FAILED(hr = to->SetAlignment(attr->cbAlignment)) ||
      FAILED(hr = to->SetHelpContext(d.context)) ||
      (d.doc.get() && FAILED(hr = to->SetDocString(d.doc.get()))))
    return Fail(hr, L"writing the attributes of " + name);
  // An insertion that names an interface or enumeration finds no match here, and Write then
  // reports it as not found.
  const CoclassInsertion* insertion =
      attr->typekind == TKIND_COCLASS ? FindInsertion(insertions, name.c_str()) : nullptr;
  if (FAILED(hr = CopyImplTypes(from.Get(), to, *attr, insertion))) return hr;
  if (FAILED(hr = CopyVars(from.Get(), to, *attr, d.context))) return hr;
  return CopyFuncs(from.Get(), to, *attr);
}

HRESULT TypeLibraryCopier::CopyImplTypes(ITypeInfo* from, ICreateTypeInfo2* to,
                                         const TYPEATTR& attr, const CoclassInsertion* insertion) {
  // The position in the new type, which runs ahead of i after an insertion. With source entries A
  // and B, position 1 and two imported interfaces, A lands at 0, the imported ones at 1 and 2, and
  // B at 3.
  UINT next = 0;
  for (UINT i = 0; i < attr.cImplTypes; ++i) {
    HRESULT hr;
    if (insertion && insertion->position == i && FAILED(hr = InsertImported(to, *insertion, &next)))
      return hr;
    HREFTYPE ref = 0, mapped = 0;
    INT flags = 0;
    // For an interface the implemented type is its base, so flags are written for coclasses only,
    // where they mark default and source interfaces.
    if (FAILED(hr = from->GetRefTypeOfImplType(i, &ref)) ||
        FAILED(hr = from->GetImplTypeFlags(i, &flags)) ||
        FAILED(hr = MapRef(from, ref, to, &mapped)) || FAILED(hr = to->AddImplType(next, mapped)) ||
        (attr.typekind == TKIND_COCLASS && FAILED(hr = to->SetImplTypeFlags(next, flags))))
      return Fail(hr, L"copying an implemented interface");
    ++next;
  }
  // Insertion happens only before an existing entry, so appending is refused too: with two
  // entries, positions 0 and 1 work and 2 fails.
  if (insertion && insertion->position >= attr.cImplTypes)
    return Fail(E_INVALIDARG, L"inserting past the end of " + insertion->coclass);
  return S_OK;
}

HRESULT TypeLibraryCopier::InsertImported(ICreateTypeInfo2* to, const CoclassInsertion& insertion,
                                          UINT* next) {
  ++applied_;
  for (const auto& name : insertion.interfaces) {
    // FindName takes a writable buffer and may change the case of the name in it, so it gets a
    // copy.
    std::wstring buffer = name;
    ComPtr<ITypeInfo> found;
    MEMBERID member = 0;
    // In: the most matches wanted. Out: the number found. No match can come back as a success with
    // count 0, which is why that case needs an error code of its own.
    USHORT count = 1;
    HRESULT hr = imported_->FindName(&buffer[0], 0, &found, &member, &count);
    if (FAILED(hr) || count == 0)
      return Fail(FAILED(hr) ? hr : TYPE_E_ELEMENTNOTFOUND, L"finding imported " + name);
    HREFTYPE ref = 0;
    // Flags of 0 make the interface neither default nor source, so the coclass keeps the default
    // that its source entries mark.
    if (FAILED(hr = to->AddRefTypeInfo(found.Get(), &ref)) ||
        FAILED(hr = to->AddImplType(*next, ref)) || FAILED(hr = to->SetImplTypeFlags(*next, 0)))
      return Fail(hr, L"inserting imported " + name);
    ++*next;
  }
  return S_OK;
}

// The IDL compiler cannot give enumeration members a help context; a member
// without one gets its type's, whose help topic describes it.
HRESULT TypeLibraryCopier::CopyVars(ITypeInfo* from, ICreateTypeInfo2* to, const TYPEATTR& attr,
                                    DWORD type_context) {
  for (UINT i = 0; i < attr.cVars; ++i) {
    ScopedVarDesc var(from);
    Documentation d;
    HRESULT hr = from->GetVarDesc(i, var.out());
    if (SUCCEEDED(hr)) hr = ReadDocumentation(from, var->memid, &d);
    if (FAILED(hr)) return Fail(hr, L"reading a member");
    // A shallow copy: the constant's value still belongs to var, which must therefore live until
    // AddVarDesc has run. Only the type description is replaced.
    VARDESC copy = *var;
    // With a type context of 120, a member with context 0 gets 120 and a member with 35 keeps 35.
    if (FAILED(hr = MapElemDesc(from, var->elemdescVar, to, &copy.elemdescVar)) ||
        FAILED(hr = to->AddVarDesc(i, &copy)) || FAILED(hr = to->SetVarName(i, d.name.get())) ||
        FAILED(hr = to->SetVarHelpContext(i, d.context ? d.context : type_context)) ||
        (d.doc.get() && FAILED(hr = to->SetVarDocString(i, d.doc.get()))))
      return Fail(hr, std::wstring(L"copying member ") + d.name.c_str());
  }
  return S_OK;
}

HRESULT TypeLibraryCopier::CopyFuncs(ITypeInfo* from, ICreateTypeInfo2* to, const TYPEATTR& attr) {
  for (UINT i = 0; i < attr.cFuncs; ++i) {
    ScopedFuncDesc func(from);
    Documentation d;
    HRESULT hr = from->GetFuncDesc(i, func.out());
    if (SUCCEEDED(hr)) hr = ReadDocumentation(from, func->memid, &d);
    if (FAILED(hr)) return Fail(hr, L"reading a method");
    const std::wstring name = d.name.c_str();
    FUNCDESC copy = *func;
    // The parameter array belongs to the source's description, so the types are rewritten in a
    // copy. Default values are still reached through pointers into func, which has to outlive
    // AddFuncDesc.
    std::vector<ELEMDESC> params(func->lprgelemdescParam,
                                 func->lprgelemdescParam + func->cParams);
    copy.lprgelemdescParam = params.empty() ? nullptr : params.data();
    for (SHORT p = 0; p < func->cParams && SUCCEEDED(hr); ++p)
      hr = MapElemDesc(from, func->lprgelemdescParam[p], to, &params[p]);
    if (SUCCEEDED(hr)) hr = MapElemDesc(from, func->elemdescFunc, to, &copy.elemdescFunc);
    if (FAILED(hr) || FAILED(hr = to->AddFuncDesc(i, &copy)))
      return Fail(hr, L"copying method " + name);
    // One slot for the method's name and one for each parameter: two parameters need three.
    std::vector<BSTR> names(func->cParams + 1u, nullptr);
    UINT count = 0;
    if (FAILED(hr = from->GetNames(func->memid, names.data(), static_cast<UINT>(names.size()),
                                   &count)))
      return Fail(hr, L"reading the names of " + name);
    // The value parameter of a put method stays unnamed in a library (some
    // readers report a made-up name for it, which the writer refuses).
    const bool put = (func->invkind & (INVOKE_PROPERTYPUT | INVOKE_PROPERTYPUTREF)) != 0;
    // A put with one parameter and two reported names passes on just the method's name. An indexed
    // put with two parameters and three names keeps the method's and the index's.
    const UINT named = put && count > static_cast<UINT>(func->cParams) ? func->cParams : count;
    hr = to->SetFuncAndParamNames(i, names.data(), named);
    // Frees all the names received, not just those passed on, and does so before hr is tested so
    // that a failure leaks none.
    for (UINT n = 0; n < count; ++n) SysFreeString(names[n]);
    if (FAILED(hr) || FAILED(hr = to->SetFuncHelpContext(i, d.context)) ||
        (d.doc.get() && FAILED(hr = to->SetFuncDocString(i, d.doc.get()))))
      return Fail(hr, L"writing the names of " + name);
  }
  return S_OK;
}

// A reference to a type of the source library becomes a reference to the same
// type of the new library; a reference into another library stays one.
HRESULT TypeLibraryCopier::MapRef(ITypeInfo* from, HREFTYPE ref, ICreateTypeInfo2* to,
                                  HREFTYPE* mapped) {
  ComPtr<ITypeInfo> referenced;
  ComPtr<ITypeLib> container;
  UINT index = 0;
  // Errors return without a message; the callers know which member or interface was being copied
  // and add it through Fail.
  HRESULT hr = from->GetRefTypeInfo(ref, &referenced);
  if (SUCCEEDED(hr)) hr = referenced->GetContainingTypeLib(&container, &index);
  if (FAILED(hr)) return hr;
  // Compares object pointers, so it relies on a reference within the source leading back to the
  // very library object held in source_.
  if (container.Get() != source_.Get()) return to->AddRefTypeInfo(referenced.Get(), mapped);
  ComPtr<ITypeInfo> local;
  // The index is valid because CreateTypes made every type in source order before any reference is
  // mapped.
  if (index >= types_.size() || FAILED(hr = types_[index].As(&local))) return E_UNEXPECTED;
  return to->AddRefTypeInfo(local.Get(), mapped);
}

HRESULT TypeLibraryCopier::MapTypeDesc(ITypeInfo* from, const TYPEDESC& in, ICreateTypeInfo2* to,
                                       TYPEDESC* out) {
  *out = in;
  switch (in.vt) {
    case VT_PTR:
    case VT_SAFEARRAY:
      // The nested description belongs to the source, so the copy needs a node of its own. Nodes
      // must stay in place while recursion adds more, and last until the writer has read them;
      // nothing here empties the arena. A pointer to a pointer to an interface uses two nodes,
      // with the mapped reference in the second.
      typedesc_arena_.emplace_back();
      out->lptdesc = &typedesc_arena_.back();
      return MapTypeDesc(from, *in.lptdesc, to, out->lptdesc);
    case VT_USERDEFINED:
      // An HREFTYPE has meaning only within the type info that issued it, so copying the number
      // would point at the wrong type or at none.
      return MapRef(from, in.hreftype, to, &out->hreftype);
    case VT_CARRAY:
      return E_NOTIMPL;  // fixed-size arrays do not occur in automation interfaces
    default:
      return S_OK;
  }
}

HRESULT TypeLibraryCopier::MapElemDesc(ITypeInfo* from, const ELEMDESC& in, ICreateTypeInfo2* to,
                                       ELEMDESC* out) {
  *out = in;
  // The parameter flags and any default value pointer come over with the plain copy; only the type
  // part can hold references that need mapping.
  return MapTypeDesc(from, in.tdesc, to, &out->tdesc);
}

}  // namespace qorb::typelib_link
