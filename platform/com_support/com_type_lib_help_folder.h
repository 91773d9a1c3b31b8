// The folder a type library's help file is registered in (HELPDIR), so that a COM
// browser or an IDE finds the file the library names. A module's help file sits beside
// it (a copied folder such as dist/), or, in the IVI layout where the module is in the
// IVI root's Bin, in the driver's own folder Drivers\<module name> of that root. Where
// neither holds the file, the module's own folder. Empty where the library names no help
// file: the system then keeps what it does without one.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

std::wstring TypeLibHelpFolder(ITypeLib* lib, const std::wstring& modulePath);
