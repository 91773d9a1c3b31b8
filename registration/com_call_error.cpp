/*
 * Finds the text for a failed HRESULT and throws both as ComCallError, preferring the callee's own
 * words to the system's. GetErrorInfo removes the error object from the thread, so the text must
 * be fetched once and before other COM calls can replace it.
 */
#include "registration/com_call_error.h"

#include <oleauto.h>

#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_ptr.h"
#include "platform/com_support/com_strings.h"

namespace registration {

namespace {

std::string ErrorInfoText() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Out()) != S_OK || !info) return std::string();
  ComBstr description;
  if (FAILED(info->GetDescription(description.Out()))) return std::string();
  return description.ToNarrow(CP_UTF8);
}

// Inserts are ignored because no arguments are passed to fill them. The system allocates the
// buffer, hence LocalFree; a code it has no message for gives an empty text.
std::string SystemText(HRESULT hr) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(hr), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = length > 0 ? WideToNarrow(buffer, length, CP_UTF8) : std::string();
  if (buffer != nullptr) LocalFree(buffer);
  return text;
}

}  // namespace

std::string ErrorTextOf(HRESULT hr) {
  const std::string info = ErrorInfoText();
  return info.empty() ? SystemText(hr) : info;
}

void ThrowIfFailed(HRESULT hr) {
  if (FAILED(hr)) throw ComCallError{hr, ErrorTextOf(hr)};
}

std::string Utf8(const std::wstring& text) { return WideToNarrow(text.c_str(), text.size(), CP_UTF8); }

}  // namespace registration
