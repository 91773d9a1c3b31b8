// typelib_link SOURCE OUTPUT IMPORTED COCLASS POSITION INTERFACE...
//
// Build step, run under Wine: writes OUTPUT, a copy of the compiled library SOURCE
// in which COCLASS lists the named interfaces of the library IMPORTED (a .tlb or a
// DLL with a type library resource), inserted before its interface at POSITION.
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "com/typelib_link/type_library_copier.h"

using qorb::typelib_link::CoclassInsertion;
using qorb::typelib_link::ComPtr;
using qorb::typelib_link::TypeLibraryCopier;

namespace {

int Usage() {
  fwprintf(stderr, L"usage: typelib_link SOURCE OUTPUT IMPORTED COCLASS POSITION INTERFACE...\n");
  return 2;
}

// The library help context as the compiled file's header holds it. Layout of the
// header start: "MSFT", format, GUID offset, 2 locales, 2 flag words, version,
// flags, type count, help string, help string context, help context.
bool ReadLibraryHelpContext(const wchar_t* path, DWORD* context) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD header[12] = {};
  DWORD read = 0;
  const bool ok = ReadFile(file, header, sizeof header, &read, nullptr) && read == sizeof header &&
                  memcmp(header, "MSFT", 4) == 0;
  CloseHandle(file);
  if (ok) *context = header[11];
  return ok;
}

int Run(int argc, wchar_t** argv) {
  if (argc < 7) return Usage();
  wchar_t* end = nullptr;
  unsigned long position = wcstoul(argv[5], &end, 10);
  if (*argv[5] == L'\0' || *end != L'\0') return Usage();
  CoclassInsertion insertion{argv[4], static_cast<UINT>(position), {}};
  for (int i = 6; i < argc; ++i) insertion.interfaces.emplace_back(argv[i]);

  ComPtr<ITypeLib> source, imported;
  HRESULT hr = LoadTypeLibEx(argv[1], REGKIND_NONE, &source);
  if (FAILED(hr)) {
    fwprintf(stderr, L"typelib_link: cannot load %ls (0x%08lX)\n", argv[1], hr);
    return 1;
  }
  if (FAILED(hr = LoadTypeLibEx(argv[3], REGKIND_NONE, &imported))) {
    fwprintf(stderr, L"typelib_link: cannot load %ls (0x%08lX)\n", argv[3], hr);
    return 1;
  }
  DWORD help_context = 0;
  if (!ReadLibraryHelpContext(argv[1], &help_context)) {
    fwprintf(stderr, L"typelib_link: %ls is not a compiled type library\n", argv[1]);
    return 1;
  }
  DeleteFileW(argv[2]);
  TypeLibraryCopier copier(source, imported, help_context);
  if (FAILED(copier.Write(argv[2], {insertion}))) {
    fwprintf(stderr, L"typelib_link: %ls\n", copier.error().c_str());
    DeleteFileW(argv[2]);
    return 1;
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
  int rc = Run(argc, argv);
  CoUninitialize();
  return rc;
}
