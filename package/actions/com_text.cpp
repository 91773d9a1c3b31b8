/*
 * Builds one line for an HRESULT: the hexadecimal code, then the thread's COM error text, or the
 * system's message when that is empty. With neither, the code stands alone.
 */
#include "com_text.h"

#include <oleauto.h>

#include <cwchar>

namespace qorb_setup {

namespace {

// GetErrorInfo also clears the thread's error object, so a second call for the same failure finds
// nothing.
std::wstring error_info_text() {
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || !info) return {};
  BSTR description = nullptr;
  std::wstring text;
  if (SUCCEEDED(info->GetDescription(&description)) && description) text = description;
  SysFreeString(description);
  info->Release();
  return text;
}

std::wstring system_text(HRESULT hr) {
  wchar_t* buffer = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // When no message is found the buffer stays null and the length 0, which gives an empty text.
  std::wstring text(buffer ? buffer : L"", length);
  LocalFree(buffer);
  // System messages end in a line break, which would split the caller's line.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
    text.pop_back();
  return text;
}

}  // namespace

std::wstring hresult_text(HRESULT hr) {
  wchar_t code[16];
  swprintf(code, 16, L"0x%08X", static_cast<unsigned>(hr));
  std::wstring text = error_info_text();
  if (text.empty()) text = system_text(hr);
  return text.empty() ? std::wstring(code) : std::wstring(code) + L" " + text;
}

}  // namespace qorb_setup
