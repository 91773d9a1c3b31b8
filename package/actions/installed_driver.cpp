/*
 * Decides whether the package may install over a driver DLL already on disk. The DLL's version
 * block is read first, then the publisher is compared and last the version, and the first obstacle
 * comes back as a text for the user.
 */
#include "installed_driver.h"

#include <windows.h>

#include <array>
#include <cstdio>
#include <vector>

namespace qorb_setup {

namespace {

using Version = std::array<unsigned, 4>;

// Takes one to four numbers and leaves the parts not given at 0, so "1.2" becomes 1.2.0.0. A text
// that does not start with a number fails, with the output already zeroed.
bool parse_version(const std::wstring& text, Version* version) {
  *version = {0, 0, 0, 0};
  unsigned parts[4] = {0, 0, 0, 0};
  int read = swscanf(text.c_str(), L"%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]);
  if (read < 1) return false;
  for (int i = 0; i < 4; ++i) (*version)[i] = parts[i];
  return true;
}

std::wstring version_text(const Version& v) {
  wchar_t text[64];
  swprintf(text, 64, L"%u.%u.%u.%u", v[0], v[1], v[2], v[3]);
  return text;
}

// The version block's CompanyName in its first translation, and its file version.
bool read_version_block(const std::wstring& path, std::wstring* company, Version* version) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return false;
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return false;
  // VerQueryValueW returns pointers into the block, so what is needed is copied out before the
  // block goes. Each version DWORD packs two 16-bit parts: 0x00010002 gives 1 and 2.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || !fixed)
    return false;
  *version = {HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
              HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS)};
  struct Translation {
    WORD language, code_page;
  }* translations = nullptr;
  // A block without a translation or a CompanyName still counts as read; the company is then empty
  // and the caller compares it as such.
  company->clear();
  if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                     reinterpret_cast<void**>(&translations), &length) &&
      length >= sizeof(Translation)) {
    // A string table is named by language and code page, four hex digits each: 0x0409 and 0x04b0
    // give 040904b0.
    wchar_t query[64];
    swprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\CompanyName", translations[0].language,
             translations[0].code_page);
    wchar_t* value = nullptr;
    if (VerQueryValueW(block.data(), query, reinterpret_cast<void**>(&value), &length) && value)
      *company = value;
  }
  return true;
}

}  // namespace

std::wstring installed_driver_problem(const std::wstring& dll_path, const std::wstring& publisher,
                                      const std::wstring& version) {
  if (GetFileAttributesW(dll_path.c_str()) == INVALID_FILE_ATTRIBUTES) return {};
  const std::wstring prefix = L"QORBRTDSimulator cannot be installed: " + dll_path;
  std::wstring company;
  Version installed;
  if (!read_version_block(dll_path, &company, &installed))
    return prefix + L" is there already and has no version block: it is no driver of " +
           publisher + L"; remove it first.";
  // The comparison is exact, so a difference in case or spacing makes it another publisher.
  if (company != publisher)
    return prefix + L" is there already from another publisher (" + company +
           L"); uninstall that driver first.";
  Version ours;
  if (!parse_version(version, &ours)) return prefix + L": the package's version is unreadable.";
  if (installed > ours)
    return prefix + L" is a newer version (" + version_text(installed) +
           L") than this package's (" + version + L"); uninstall it first to go back to this one.";
  return {};
}

}  // namespace qorb_setup
