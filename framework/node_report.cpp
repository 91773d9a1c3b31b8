// The reporting helpers of every node: each fetches the session's reporter and reports
// through it. A node detached from its session has no reporter and fails plainly.
#include <cwchar>

#include "framework/generic_error_reporter.h"
#include "framework/node.h"
#include "framework/report_with.h"
#include "platform/com_support/com_strings.h"

namespace {

constexpr char kIntegerFormat[] = "%d";
// Fifteen significant digits show a double such as 0.1 as 0.1, without the binary rounding tail.
constexpr char kFloatingFormat[] = "%.15g";

}  // namespace

HRESULT CNode::ReportError(DWORD messageId, const MessageInserts& inserts) {
  return ReportWith(GetErrorReporter(),
                    [&](IErrorReporter& r) { return r.ReportError(messageId, inserts); });
}

HRESULT CNode::ReportErrorWithText(DWORD messageId, const std::string& extra,
                                   const MessageInserts& inserts) {
  return ReportWith(GetErrorReporter(), [&](IErrorReporter& r) {
    return r.ReportErrorWithText(messageId, extra, inserts);
  });
}

HRESULT CNode::ReportInvalidValue(const std::string& method, const std::string& parameter,
                                  std::uint8_t value) {
  // The cast selects the std::int32_t overload; without it the call would resolve to this same
  // method and never end. The 16-bit overload works in the same way.
  return ReportInvalidValue(method, parameter, static_cast<std::int32_t>(value));
}

HRESULT CNode::ReportInvalidValue(const std::string& method, const std::string& parameter,
                                  std::int16_t value) {
  return ReportInvalidValue(method, parameter, static_cast<std::int32_t>(value));
}

HRESULT CNode::ReportInvalidValue(const std::string& method, const std::string& parameter,
                                  std::int32_t value) {
  return ReportWith(GetErrorReporter(), [&](IErrorReporter& r) {
    return r.ReportInvalidValue(method, parameter, value, kIntegerFormat, std::string());
  });
}

HRESULT CNode::ReportInvalidValue(const std::string& method, const std::string& parameter,
                                  float value) {
  // Widening keeps the float's exact value, so its rounding becomes visible in the message: 0.1f
  // is printed as 0.100000001490116.
  return ReportInvalidValue(method, parameter, static_cast<double>(value));
}

HRESULT CNode::ReportInvalidValue(const std::string& method, const std::string& parameter,
                                  double value) {
  return ReportWith(GetErrorReporter(), [&](IErrorReporter& r) {
    return r.ReportInvalidValue(method, parameter, value, kFloatingFormat, std::string());
  });
}

HRESULT CNode::ReportInvalidValue(const std::string& method, const std::string& parameter,
                                  const char* value) {
  return ReportWith(GetErrorReporter(), [&](IErrorReporter& r) {
    // Text needs no number format, so a shorter overload of the reporter's method is called.
    return r.ReportInvalidValue(method, parameter, value, std::string());
  });
}

HRESULT CNode::ReportInvalidValue(const std::string& method, const std::string& parameter,
                                  const wchar_t* value) {
  // A null pointer is reported as an empty text. The conversion uses the calling thread's ANSI
  // code page, and the local string must live until the report returns because only its c_str() is
  // passed on.
  const std::string narrow =
      value ? WideToNarrow(value, std::wcslen(value), CP_THREAD_ACP) : std::string();
  return ReportInvalidValue(method, parameter, narrow.c_str());
}

// The pending error information becomes the extra text, so the message's own insert is
// empty: "I/O error: ." followed by the description.
HRESULT CNode::ReportErrorInfoAsIOError() {
  // The description is taken before the reporter is looked up, so this step also happens on a node
  // that has no reporter.
  const std::string description = CErrorReporter::TakeErrorInfoDescription();
  return ReportWith(GetErrorReporter(), [&](IErrorReporter& r) { return r.ReportIOError(description); });
}

// Takes the same path as ReportErrorInfoAsIOError but reports a time-out, so the caller must
// already know which of the two occurred.
HRESULT CNode::ReportErrorInfoAsIOTimeout() {
  const std::string description = CErrorReporter::TakeErrorInfoDescription();
  return ReportWith(GetErrorReporter(), [&](IErrorReporter& r) { return r.ReportIOTimeout(description); });
}
