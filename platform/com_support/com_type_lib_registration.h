// Registration of the type library that the module holding this code carries as
// TYPELIB resource 1 (ComModuleTypeLib). Per user through OLE Automation's per-user
// functions where the system has them, else machine-wide. The HRESULT of OLE Automation
// is returned unchanged.
#pragma once

#include <windows.h>

HRESULT RegisterModuleTypeLib(bool perUser) noexcept;
HRESULT UnregisterModuleTypeLib(bool perUser) noexcept;
