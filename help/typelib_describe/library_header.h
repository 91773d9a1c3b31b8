// The library help context as a compiled type library's header holds it, read from a
// .tlb file or from the type library resource (TYPELIB 1) of a DLL.
#pragma once

#include <windows.h>

namespace qorb::help {

// False when `path` is neither a compiled library nor a module holding one.
bool ReadLibraryHelpContext(const wchar_t* path, DWORD* context);

}  // namespace qorb::help
