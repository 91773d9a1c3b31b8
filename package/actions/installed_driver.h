// The driver DLL already in the IVI Bin folder, if any: the package replaces its own
// publisher's same or older version and refuses another publisher's or a newer one.
#pragma once
#include <string>

namespace qorb_setup {

// Empty when the package may install over what DLL_PATH holds (or it holds nothing).
std::wstring installed_driver_problem(const std::wstring& dll_path, const std::wstring& publisher,
                                      const std::wstring& version);

}  // namespace qorb_setup
