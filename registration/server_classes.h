// The classes of the Configuration Server's new objects (software module, published API,
// physical name, physical range), found by name in the server's own type library, which
// the store class's registration names: no class identifier or ProgID of any one server
// is built in.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "platform/com_support/com_ptr.h"
#include "registration/dispatch_object.h"

namespace registration {

class ServerClasses {
 public:
  // The type library registered for the store class {EBC90D48-10D2-4E40-AE35-C993E127B815}
  // (its highest version). Throws ComCallError.
  static ServerClasses Load();

  // A new object of the class the library names `name`. Throws ComCallError.
  DispatchObject Create(const wchar_t* name) const;

 private:
  explicit ServerClasses(ComPtr<ITypeLib> library) : library_(std::move(library)) {}
  CLSID ClassNamed(const wchar_t* name) const;
  ComPtr<ITypeLib> library_;
};

// The store class's identifier, published: the same on every Configuration Server.
extern const CLSID kStoreClass;

}  // namespace registration
