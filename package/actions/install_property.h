// Reading the installer's properties (CustomActionData in a deferred action).
#pragma once
#include <windows.h>
#include <msi.h>
#include <string>

namespace qorb_setup {

// The property's value; empty when it is not set or cannot be read.
std::wstring install_property(MSIHANDLE install, const wchar_t* name);

}  // namespace qorb_setup
