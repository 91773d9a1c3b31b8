#include "framework/generic_error_reporter.h"

#include <oleauto.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_code_module.h"
#include "platform/com_support/com_ptr.h"
#include "platform/com_support/com_strings.h"

namespace {

// The message formatter numbers inserts up to 99: every slot it could read exists.
constexpr std::size_t kInsertSlots = 99;
// The formatter refuses a result of 32K characters or more; each insert is kept below a
// bound that leaves a message with three inserts well inside it.
constexpr std::size_t kMaxInsertUnits = 8192;
constexpr wchar_t kCutMark[] = L"...";
// The longest system reason an internal-error description quotes, in UTF-16 units.
constexpr std::size_t kMaxReasonUnits = 256;
constexpr char kWhiteSpace[] = " \t\r\n";

// Frees what the message formatter allocated.
class LocalText {
 public:
  LocalText() = default;
  LocalText(const LocalText&) = delete;
  LocalText& operator=(const LocalText&) = delete;
  ~LocalText() {
    if (text_ != nullptr) LocalFree(text_);
  }
  template <class Char>
  Char* Get() const { return static_cast<Char*>(text_); }
  template <class Char>
  Char** Out() { return reinterpret_cast<Char**>(&text_); }

 private:
  void* text_ = nullptr;
};

template <class Text>
Text Trimmed(const Text& text, const typename Text::value_type* whiteSpace) {
  const std::size_t first = text.find_first_not_of(whiteSpace);
  if (first == Text::npos) return Text();
  const std::size_t last = text.find_last_not_of(whiteSpace);
  return text.substr(first, last - first + 1);
}

// The length of a prefix of at most `units` UTF-16 units that ends on a whole character.
std::size_t WholeCharacters(const wchar_t* text, std::size_t length, std::size_t units) {
  if (length <= units) return length;
  return IS_HIGH_SURROGATE(text[units - 1]) ? units - 1 : units;
}

// An insert in UTF-16, cut (with a mark) on a character boundary when it is too long.
std::wstring InsertText(const std::string& insert) {
  std::wstring text = NarrowToWide(insert, CP_THREAD_ACP);
  if (text.size() > kMaxInsertUnits) {
    text.resize(WholeCharacters(text.data(), text.size(), kMaxInsertUnits));
    text += kCutMark;
  }
  return text;
}

// The system's text for an error, at most kMaxReasonUnits long and never cut inside a
// surrogate pair, in the thread's ANSI code page.
std::string SystemReason(DWORD error) {
  LocalText buffer;
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, reinterpret_cast<wchar_t*>(buffer.Out<wchar_t>()),
                                      0, nullptr);
  if (length == 0) return "System error " + std::to_string(error) + ".";
  const wchar_t* text = buffer.Get<wchar_t>();
  const std::size_t units = WholeCharacters(text, length, kMaxReasonUnits);
  return Trimmed(WideToNarrow(text, units, CP_THREAD_ACP), kWhiteSpace);
}

}  // namespace

CErrorReporter::CErrorReporter(const CLSID& source, ICallContextProvider* callContexts,
                               const IID& defaultIid)
    : source_(source), callContexts_(callContexts), defaultIid_(defaultIid) {}

HRESULT CErrorReporter::ReportHResult(HRESULT hr, const std::string& description) {
  return SetThreadErrorInfo(hr, source_, GUID_NULL, description, 0, nullptr);
}

HRESULT CErrorReporter::ReportError(DWORD messageId, const MessageInserts& inserts) {
  return ReportErrorWithText(messageId, std::string(), inserts);
}

HRESULT CErrorReporter::ReportErrorWithText(DWORD messageId, const std::string& extra,
                                            const MessageInserts& inserts) {
  std::string text;
  const HRESULT hr = FormatErrorMessage(messageId, inserts, &text);
  if (FAILED(hr)) return hr;
  // The extra text follows as it is: it is never read for inserts.
  if (!extra.empty()) text += "\r\n" + extra;
  return SetErrorFromMessage(messageId, text);
}

HRESULT CErrorReporter::FormatErrorMessage(DWORD messageId, const MessageInserts& inserts,
                                           std::string* text) {
  // Exactly the caller's texts; slots past them hold empty texts, so a message with more
  // inserts than were given reads nothing beyond them.
  const std::size_t given = std::min(inserts.size(), kInsertSlots);
  std::vector<std::wstring> texts;
  texts.reserve(given);
  for (std::size_t i = 0; i < given; ++i) texts.push_back(InsertText(inserts[i]));
  std::array<const wchar_t*, kInsertSlots> slots;
  slots.fill(L"");
  for (std::size_t i = 0; i < given; ++i) slots[i] = texts[i].c_str();

  LocalText buffer;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_ARGUMENT_ARRAY,
      ComCodeModule(), messageId, 0, reinterpret_cast<wchar_t*>(buffer.Out<wchar_t>()), 0,
      reinterpret_cast<va_list*>(const_cast<wchar_t**>(slots.data())));
  if (length == 0) return ReportFormatFailure(messageId, GetLastError());
  *text = Trimmed(WideToNarrow(buffer.Get<wchar_t>(), length, CP_THREAD_ACP), kWhiteSpace);
  return S_OK;
}

HRESULT CErrorReporter::ReportFormatFailure(DWORD messageId, DWORD error) {
  const std::string description =
      "Internal Error: Unable to retrieve and format error message from message table.\n"
      "Resource ID = " + std::to_string(static_cast<std::int32_t>(messageId)) +
      "\nLanguage ID = 0\nReason = '" + SystemReason(error) + "'";
  return ReportHResult(S_OK, description);
}

HRESULT CErrorReporter::SetThreadErrorInfo(HRESULT hr, const CLSID& source, const IID& iid,
                                           const std::string& description, DWORD helpContext,
                                           const wchar_t* helpFile) {
  const HRESULT result = hr == S_OK ? DISP_E_EXCEPTION : hr;
  ComPtr<ICreateErrorInfo> info;
  if (FAILED(CreateErrorInfo(info.Out()))) return result;
  info->SetGUID(iid);
  LPOLESTR progId = nullptr;
  if (SUCCEEDED(ProgIDFromCLSID(source, &progId)) && progId != nullptr) {
    info->SetSource(progId);
    CoTaskMemFree(progId);
  }
  if (helpContext != 0) {
    info->SetHelpContext(helpContext);
    info->SetHelpFile(const_cast<wchar_t*>(helpFile));
  }
  const std::wstring wide = NarrowToWide(description, CP_THREAD_ACP);
  info->SetDescription(const_cast<wchar_t*>(wide.c_str()));
  ComPtr<IErrorInfo> errorInfo;
  if (SUCCEEDED(info.As(&errorInfo))) SetErrorInfo(0, errorInfo.Get());
  return result;
}

std::string CErrorReporter::TakeErrorInfoDescription() {
  ComPtr<IErrorInfo> pending;
  if (GetErrorInfo(0, pending.Out()) != S_OK || !pending) return std::string();
  ComBstr description;
  if (FAILED(pending->GetDescription(description.Out()))) return std::string();
  return description.ToNarrow(CP_THREAD_ACP);
}

std::string CErrorReporter::CurrentMethod() const {
  const CCallContext* context = nullptr;
  if (callContexts_ == nullptr || FAILED(callContexts_->GetCallContext(&context)) ||
      context == nullptr) {
    return std::string();
  }
  return context->GetMethodName();
}

const IID& CErrorReporter::CurrentInterface() const {
  const CCallContext* context = nullptr;
  if (callContexts_ == nullptr || FAILED(callContexts_->GetCallContext(&context)) ||
      context == nullptr) {
    return defaultIid_;
  }
  return context->GetIid();
}
