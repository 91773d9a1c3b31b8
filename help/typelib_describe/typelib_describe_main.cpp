// typelib_describe LIBRARY OUTPUT
//
// Build step and test tool, run under Wine: writes OUTPUT, a JSON description of the
// type library LIBRARY (a .tlb, or a DLL with a type library resource) as a COM client
// reads it (see library_describer.h). Imported libraries are found by file name in the
// current folder.
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <string>

#include "help/typelib_describe/library_describer.h"
#include "help/typelib_describe/library_header.h"

namespace {

int Fail(const std::wstring& text) {
  fwprintf(stderr, L"typelib_describe: %ls\n", text.c_str());
  return 1;
}

bool WriteAll(const wchar_t* path, const std::string& text) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                  written == text.size();
  CloseHandle(file);
  if (!ok) DeleteFileW(path);
  return ok;
}

int Run(int argc, wchar_t** argv) {
  if (argc != 3) {
    fwprintf(stderr, L"usage: typelib_describe LIBRARY OUTPUT\n");
    return 2;
  }
  ITypeLib* library = nullptr;
  const HRESULT hr = LoadTypeLibEx(argv[1], REGKIND_NONE, &library);
  if (FAILED(hr)) return Fail(L"cannot load " + std::wstring(argv[1]) + L" (HRESULT " + std::to_wstring(hr) + L")");
  DWORD context = 0;
  std::wstring error;
  std::string text;
  if (!qorb::help::ReadLibraryHelpContext(argv[1], &context))
    error = std::wstring(argv[1]) + L" holds no compiled type library header";
  else
    text = qorb::help::LibraryDescriber(library, context).Describe(&error);
  library->Release();
  if (text.empty()) return Fail(error);
  if (!WriteAll(argv[2], text)) return Fail(L"cannot write " + std::wstring(argv[2]));
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
  const int rc = Run(argc, argv);
  CoUninitialize();
  return rc;
}
