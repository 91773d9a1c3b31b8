// What the driver DLL's own type library says of its driver class: the class that
// implements IIviDriver, and its name.
#pragma once

#include <windows.h>

#include <string>

namespace registration {

struct DriverClassInfo {
  CLSID classId = {};
  std::wstring className;
};

// Reads it from the type library in the DLL at `path`. Throws ComCallError.
DriverClassInfo ReadDriverClassInfo(const std::wstring& path);

}  // namespace registration
