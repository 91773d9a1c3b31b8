// Reading the driver's type library the way a COM client does, and rendering
// what it finds as text that tests compare with tables.
#pragma once

#include <windows.h>
#include <oleauto.h>
#include <wrl/client.h>

#include <string>

namespace qorb::test {

using Microsoft::WRL::ComPtr;

// Path of the driver DLL under test.
std::wstring DriverDllPath();

// The type library resource of the driver DLL (null when it does not load).
ComPtr<ITypeLib> LoadDriverTypeLib();

std::string Narrow(const wchar_t* text);

// Name, help string and help context of a type (MEMBERID_NIL) or of one member.
struct Doc {
  std::string name, help;
  DWORD context = 0;
};
Doc Describe(ITypeInfo* info, MEMBERID member = MEMBERID_NIL);

// A method as its declaration reads, for example
// "get_Name([in] long Index, [out,retval] BSTR* Val)" or "put_Mode([in] long)":
// property methods carry their get_/put_ prefix, an unnamed parameter shows no name.
std::string Signature(ITypeInfo* info, UINT index);

// The type named by a reference of `info`, and the library that defines it.
struct Referenced {
  ComPtr<ITypeInfo> info;
  std::string name;
  GUID guid{};
  GUID library{};
  WORD major = 0, minor = 0;
};
Referenced Resolve(ITypeInfo* info, HREFTYPE ref);

}  // namespace qorb::test
