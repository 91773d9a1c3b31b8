/*
 * Searches the type library in a DLL for the first coclass that implements IIviDriver, directly or
 * through a base interface, and returns its class id and name. ReadDriverClassInfo walks the
 * coclasses, DriverInterfaceOf walks the interfaces of one, and FindDriverInterface climbs from an
 * interface to its bases. It needs no registry entries, and any failure to read an interface ends
 * the search with a ComCallError.
 */
#include "registration/driver_class_info.h"

#include <oleauto.h>

#include <cwchar>

#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_ptr.h"
#include "registration/com_call_error.h"

namespace registration {

namespace {

constexpr wchar_t kDriverInterface[] = L"IIviDriver";

std::wstring NameOf(ITypeInfo* info) {
  ComBstr name;
  ThrowIfFailed(info->GetDocumentation(MEMBERID_NIL, name.Out(), nullptr, nullptr, nullptr));
  return name.Get() == nullptr ? std::wstring() : std::wstring(name.Get());
}

// The IIviDriver interface among `info` and the interfaces it derives from; null if none.
ComPtr<ITypeInfo> FindDriverInterface(ComPtr<ITypeInfo> info) {
  // Follows the first base at each turn and looks at no more than 16 types, so a broken or
  // circular library cannot keep it looping. An interface without a base, such as IUnknown, ends
  // the climb earlier.
  for (int depth = 0; info && depth < 16; ++depth) {
    // The match is by exact name, including case, and not by interface id.
    if (NameOf(info.Get()) == kDriverInterface) return info;
    TYPEATTR* attributes = nullptr;
    ThrowIfFailed(info->GetTypeAttr(&attributes));
    const bool derives = attributes->cImplTypes > 0;
    info->ReleaseTypeAttr(attributes);
    if (!derives) break;
    HREFTYPE base = 0;
    ThrowIfFailed(info->GetRefTypeOfImplType(0, &base));
    ComPtr<ITypeInfo> next;
    ThrowIfFailed(info->GetRefTypeInfo(base, next.Out()));
    info = next;
  }
  return ComPtr<ITypeInfo>();
}

// The IIviDriver interface a coclass implements; null if none.
ComPtr<ITypeInfo> DriverInterfaceOf(ITypeInfo* coclass, WORD implemented) {
  for (UINT index = 0; index < implemented; ++index) {
    HREFTYPE reference = 0;
    ComPtr<ITypeInfo> interfaceInfo;
    ThrowIfFailed(coclass->GetRefTypeOfImplType(index, &reference));
    ThrowIfFailed(coclass->GetRefTypeInfo(reference, interfaceInfo.Out()));
    ComPtr<ITypeInfo> found = FindDriverInterface(interfaceInfo);
    if (found) return found;
  }
  return ComPtr<ITypeInfo>();
}

}  // namespace

DriverClassInfo ReadDriverClassInfo(const std::wstring& path) {
  ComPtr<ITypeLib> library;
  // REGKIND_NONE loads the library without writing it to the registry.
  HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, library.Out());
  if (FAILED(hr)) throw ComCallError{hr, "loading the type library of " + Utf8(path) + ": " + ErrorTextOf(hr)};
  const UINT count = library->GetTypeInfoCount();
  for (UINT index = 0; index < count; ++index) {
    TYPEKIND kind;
    if (FAILED(library->GetTypeInfoType(index, &kind)) || kind != TKIND_COCLASS) continue;
    ComPtr<ITypeInfo> coclass;
    ThrowIfFailed(library->GetTypeInfo(index, coclass.Out()));
    TYPEATTR* attributes = nullptr;
    ThrowIfFailed(coclass->GetTypeAttr(&attributes));
    DriverClassInfo info;
    // Both values are copied out before the attributes are released.
    info.classId = attributes->guid;
    const WORD implemented = attributes->cImplTypes;
    coclass->ReleaseTypeAttr(attributes);
    const ComPtr<ITypeInfo> driverInterface = DriverInterfaceOf(coclass.Get(), implemented);
    // A library may hold helper classes as well; one without the driver interface is passed over.
    if (!driverInterface) continue;
    info.className = NameOf(coclass.Get());
    return info;
  }
  throw ComCallError{TYPE_E_ELEMENTNOTFOUND, "the type library of " + Utf8(path) + " has no class that implements " +
                                                 Utf8(kDriverInterface)};
}

}  // namespace registration
