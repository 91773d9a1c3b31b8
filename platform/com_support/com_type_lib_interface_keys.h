// The Interface\{iid} keys that name a type library as theirs.
//
// The system's unregistration of a library removes the keys of its interfaces, but only
// once it has found the library's file through the library's own registration. When
// that is gone (every locale entry deleted by hand, say), it fails and leaves them, and
// they point at a library that is registered no more. The library at hand still knows
// its interfaces, so they can be taken away without the system.
#pragma once

#include <windows.h>
#include <oaidl.h>

class TypeLibInterfaceKeys {
 public:
  // classes: the classes root the library is registered below (not owned);
  // library: the library itself, whose interfaces are looked for (not owned).
  TypeLibInterfaceKeys(HKEY classes, ITypeLib* library);

  // Removes, for each interface the library describes, the key Interface\{iid} when its
  // TypeLib key names this library (and this version, where it names one). A key that
  // names another library, or another version of this one, is that one's and stays.
  HRESULT RemoveOwn() const;

 private:
  HKEY classes_;
  ITypeLib* library_;
};
