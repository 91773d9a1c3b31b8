// Registration of the type library that the module holding this code carries as
// TYPELIB resource 1 (ComModuleTypeLib). Per user through OLE Automation's per-user
// functions where the system has them, else machine-wide. Beside the library's own
// locale the library is registered for the neutral locale too, so that its
// interfaces marshal between apartments and clients of every locale find it
// (TypeLibNeutralLocaleKey); unregistration takes that away again, and leaves no
// empty key of the library behind, nor, when the system's own step fails, the keys it
// wrote for the library's interfaces (TypeLibInterfaceKeys). The library's help folder
// (HELPDIR) names where its help file is (TypeLibHelpFolder). The HRESULT of OLE
// Automation, or of the registry, is returned unchanged.
#pragma once

#include <windows.h>

HRESULT RegisterModuleTypeLib(bool perUser) noexcept;
HRESULT UnregisterModuleTypeLib(bool perUser) noexcept;
