/*
 * Takes the bare name of the library's help file and looks for it in two folders worked out from
 * the module's path as text. The first folder that holds it wins.
 */
#include "platform/com_support/com_type_lib_help_folder.h"

#include "platform/com_support/com_bstr.h"

namespace {

std::wstring Parent(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring FileName(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Without a dot the search gives npos and the whole name stays; "a.b.dll" gives "a.b".
std::wstring Stem(const std::wstring& name) { return name.substr(0, name.find_last_of(L'.')); }

bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::wstring TypeLibHelpFolder(ITypeLib* lib, const std::wstring& modulePath) {
  ComBstr helpFile;
  // Index -1 asks for the documentation of the library itself rather than of one of its types.
  if (FAILED(lib->GetDocumentation(-1, nullptr, nullptr, nullptr, helpFile.Out()))) return {};
  // Readers may report the file with a folder of their own in front: the name decides.
  const std::wstring name = FileName(helpFile.Get() ? helpFile.Get() : L"");
  const std::wstring moduleFolder = Parent(modulePath);
  if (name.empty() || moduleFolder.empty()) return {};
  // For C:\IVI\Bin\Foo.dll these are C:\IVI\Bin and C:\IVI\Drivers\Foo.
  const std::wstring candidates[] = {
      moduleFolder,
      Parent(moduleFolder) + L"\\Drivers\\" + Stem(FileName(modulePath)),
  };
  for (const std::wstring& folder : candidates) {
    if (IsFile(folder + L"\\" + name)) return folder;
  }
  return moduleFolder;
}
