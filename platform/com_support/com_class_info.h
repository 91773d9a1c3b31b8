// IProvideClassInfo and IProvideClassInfo2 of a class described in the type library
// that the module holding this code carries as TYPELIB resource 1. The library is
// loaded on the first request, once for all threads, and kept. The class has no source
// (event) interface. Put both identifiers in the class's table:
//   ComInterface<Meter, IProvideClassInfo2>(),
//   ComInterfaceAs<Meter, IProvideClassInfo, IProvideClassInfo2>(),
#pragma once

#include <windows.h>
#include <ocidl.h>

// The module's type library with a reference for the caller.
HRESULT ComModuleTypeLib(ITypeLib** out) noexcept;
// The type information of class clsid in the module's type library.
HRESULT ComClassTypeInfo(REFCLSID clsid, ITypeInfo** out) noexcept;
// IProvideClassInfo2::GetGUID of a class without a source interface: E_POINTER for a
// null out pointer; GUID_NULL and E_FAIL for GUIDKIND_DEFAULT_SOURCE_DISP_IID;
// GUID_NULL and E_INVALIDARG for any other kind.
HRESULT ComNoSourceInterfaceGuid(DWORD kind, GUID* out) noexcept;

// T is a CComCoClass<T, &CLSID_T> class.
template <class T>
class ComProvideClassInfo : public IProvideClassInfo2 {
 public:
  STDMETHOD(GetClassInfo)(ITypeInfo** out) override {
    return ComClassTypeInfo(T::GetObjectCLSID(), out);
  }
  STDMETHOD(GetGUID)(DWORD kind, GUID* out) override { return ComNoSourceInterfaceGuid(kind, out); }
};
