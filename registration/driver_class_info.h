// What the driver DLL's own type library says of its driver class: the class that
// implements IIviDriver, its name, and the version of the library that defines the
// IIviDriver interface it implements (the IviDriver published API's version).
#pragma once

#include <windows.h>

#include <string>

namespace registration {

struct DriverClassInfo {
  CLSID classId = {};
  std::wstring className;
  unsigned short apiMajor = 0;
  unsigned short apiMinor = 0;
};

// Reads it from the type library in the DLL at `path`. Throws ComCallError.
DriverClassInfo ReadDriverClassInfo(const std::wstring& path);

}  // namespace registration
