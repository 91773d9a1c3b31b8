// The values of the driver's software module in the Configuration Store: those the driver
// reports (read from the DLL) and those fixed by how the driver is installed.
#pragma once

#include <string>

namespace registration {

// The module's name: the driver's prefix. Removal goes by this name alone, so that a
// module can be removed when the DLL is gone or broken.
constexpr wchar_t kModuleName[] = L"QORBRTDSimulator";

// The published API every IVI driver implements, registered once per interface type.
constexpr wchar_t kDriverApiName[] = L"IviDriver";
constexpr const wchar_t* kDriverApiTypes[] = {L"IVI-COM", L"IVI-C"};
// The version of it the driver was built against (the IVI driver type library's): the
// store names what the driver implements, whatever newer version a machine registers.
constexpr unsigned short kDriverApiMajor = 1;
constexpr unsigned short kDriverApiMinor = 0;

struct ModuleValues {
  std::wstring prefix;                // the driver's identifier
  std::wstring progId;                // version-independent: <prefix>.<driver class name>
  std::wstring modulePath64;          // the DLL's file name alone
  std::wstring description;
  std::wstring supportedModels;       // exactly the driver's own text
  unsigned short apiMajor = kDriverApiMajor;  // the IviDriver version the driver implements
  unsigned short apiMinor = kDriverApiMinor;
};

// The file name part of a Windows path ("C:\a\b.dll" gives "b.dll").
inline std::wstring FileNameOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/:");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace registration
