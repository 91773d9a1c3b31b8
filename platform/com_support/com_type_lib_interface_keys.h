// The Interface\{iid} keys that name a type library as theirs.
//
// The system's unregistration of a library removes the keys of its interfaces, but only
// once it has found the library's file through the library's own registration. When
// that is gone (every locale entry deleted by hand, say), it fails and leaves them, and
// they point at a library that is registered no more. The library at hand still knows
// its interfaces, so the system's keys of them can be taken away without the system.
#pragma once

#include <windows.h>
#include <oaidl.h>

class TypeLibInterfaceKeys {
 public:
  // classes: the classes root the library is registered below (not owned);
  // library: the library itself, whose interfaces are looked for (not owned).
  TypeLibInterfaceKeys(HKEY classes, ITypeLib* library);

  // Takes away what the system's registration wrote for each interface it registers (one
  // marked for automation, a dual one, or a dispatch interface), in both registry views,
  // as the system writes both: where the key Interface\{iid} has a TypeLib key that names
  // this library (and this version, where it names one), its subkeys ProxyStubClsid,
  // ProxyStubClsid32 and TypeLib, then the key itself when no other key and no value but
  // its default one (the interface's name) is left in it. A key that names another
  // library, or another version of this one, is that one's and stays, and so does
  // anything in a key that the system did not write there. Every interface and view is
  // tried; the first failure is returned.
  HRESULT RemoveOwn() const;

 private:
  HRESULT RemoveOwnInView(const IID& iid, const TLIBATTR& attr, REGSAM view) const;

  HKEY classes_;
  ITypeLib* library_;
};
