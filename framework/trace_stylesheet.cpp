// Where the trace file's stylesheet is looked for: the IVI root folder's "Components"
// folder, in the folder named after the company of this module's version block when it
// exists, else in the framework vendor's folder.
#include <windows.h>

#include <vector>

#include "framework/portable/trace_file_rules.h"
#include "framework/trace_writer.h"
#include "platform/com_support/com_code_module.h"

namespace {

constexpr wchar_t kIviKey[] = L"SOFTWARE\\IVI";
constexpr wchar_t kIviRootValue[] = L"IviStandardRootDir";
constexpr wchar_t kVendorFolder[] = L"Tessaly Works";

// The IVI root folder as stored, a REG_EXPAND_SZ value with its environment references
// expanded; empty when missing or longer than a path may be. Read for every trace file,
// since it may be set between two sessions.
std::wstring IviRootFolder() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kIviKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return std::wstring();
  }
  wchar_t buffer[MAX_PATH + 1] = {};
  DWORD type = 0;
  DWORD bytes = sizeof(buffer) - sizeof(wchar_t);
  const LONG result =
      RegQueryValueExW(key, kIviRootValue, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::wstring();
  std::wstring root(buffer, bytes / sizeof(wchar_t));
  while (!root.empty() && root.back() == L'\0') root.pop_back();
  if (type == REG_EXPAND_SZ) {
    wchar_t expanded[MAX_PATH + 1] = {};
    const DWORD length = ExpandEnvironmentStringsW(root.c_str(), expanded, MAX_PATH + 1);
    return length == 0 || length > MAX_PATH + 1 ? std::wstring() : std::wstring(expanded);
  }
  return root;
}

// "CompanyName" of the first language of this module's version block; empty without one.
std::wstring ModuleCompanyName() {
  const std::wstring path = ComCodeModulePath();
  if (path.empty()) return std::wstring();
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return std::wstring();
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return std::wstring();
  struct Translation {
    WORD language;
    WORD codePage;
  };
  Translation* translations = nullptr;
  UINT bytes = 0;
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                      &bytes) ||
      bytes < sizeof(Translation)) {
    return std::wstring();
  }
  wchar_t query[64];
  swprintf(query, 64, L"\\StringFileInfo\\%04hX%04hX\\CompanyName", translations[0].language,
           translations[0].codePage);
  wchar_t* company = nullptr;
  UINT characters = 0;
  if (!VerQueryValueW(block.data(), query, reinterpret_cast<void**>(&company), &characters) || company == nullptr) {
    return std::wstring();
  }
  return std::wstring(company);
}

// The module's version block cannot change while the module is loaded: read once.
const std::wstring& CachedModuleCompanyName() {
  static const std::wstring company = ModuleCompanyName();
  return company;
}

bool FolderExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

std::wstring CTraceWriter::GetStylesheetPath(const std::wstring& fileName) const {
  const std::wstring components = CombinePath(IviRootFolder(), L"Components");
  const std::wstring& company = CachedModuleCompanyName();
  std::wstring folder = company.empty() ? std::wstring() : CombinePath(components, company);
  if (folder.empty() || !FolderExists(folder)) folder = CombinePath(components, kVendorFolder);
  return CombinePath(folder, StylesheetFileName(fileName));
}
