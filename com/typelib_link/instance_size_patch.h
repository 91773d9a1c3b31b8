// Sets the stored instance size of each type of a written type library.
//
// Why: the system's type-library writer stores the pointer size as the instance
// size of every enumeration of a 64-bit library (8), where an enumeration is a
// signed 32-bit integer (4) and the compiled library says so. The writer offers no
// call to set the size, so the saved file is corrected in place.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace qorb::typelib_link {

// `sizes[i]` is the instance size type i must have; the file must hold exactly
// that many types. Only sizes that differ are written. On failure `error` says why.
HRESULT PatchInstanceSizes(const std::wstring& path, const std::vector<ULONG>& sizes,
                           std::wstring* error);

}  // namespace qorb::typelib_link
