/*
 * Stands in for the error reporter by keeping each report as a record of message id, inserts and
 * extra text, and by answering with the HRESULT that ResultOf pairs with the id. The report
 * methods differ mainly in the id and the order of the inserts, and they all end in Record, which
 * appends under the mutex. Tests read the list back through Records or Last and empty it with
 * Clear. The _CurrentMethod variants take the method name from the call context instead of an
 * argument. ReportHResult is the exception for results: it returns the code it was given.
 */
#include "recording_reporter.h"

#include <cstdio>
#include <cwchar>
#include <map>

#include "platform/com_support/com_strings.h"

namespace {

// The caller's format must take exactly one int: "%d" with 5 gives "5". Text longer than 63
// characters is cut, since snprintf keeps the last byte for the terminator.
std::string Printed(const char* format, std::int32_t value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A separate overload because a variadic call does not convert the value to suit the format: a
// floating-point format needs a real double. A huge value such as 1e300 with "%f" has over 300
// digits and is cut to 63 characters.
std::string Printed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

// Looks the id up in a fixed table that is built on the first call and never changed afterwards,
// so it needs no lock. For example, 0x16 gives 0x80047058, the result the option tests expect for
// a null pointer.
HRESULT RecordingReporter::ResultOf(DWORD id) {
  // Ids 0x25 to 0x29 have results without the top bit, so SUCCEEDED holds for them and callers
  // that test with FAILED carry on. The other nonzero results are failures. The ids have gaps:
  // 0x2D to 0x2F are absent.
  static const std::map<DWORD, DWORD> results = {
      {0x01, 0x00000000}, {0x02, 0x80047000}, {0x03, 0x80047001}, {0x04, 0x80047002},
      {0x05, 0x80047003}, {0x06, 0x80047004}, {0x07, 0x8004700B}, {0x08, 0x80047010},
      {0x09, 0x80047011}, {0x0A, 0x80047012}, {0x0B, 0x80047013}, {0x0C, 0x8004701D},
      {0x0D, 0x80047020}, {0x0E, 0x80047023}, {0x0F, 0x80047044}, {0x10, 0x80047049},
      {0x11, 0x8004704A}, {0x12, 0x8004704B}, {0x13, 0x8004704C}, {0x14, 0x80047056},
      {0x15, 0x80047057}, {0x16, 0x80047058}, {0x17, 0x80047059}, {0x18, 0x8004705B},
      {0x19, 0x8004705C}, {0x1A, 0x8004705D}, {0x1B, 0x8004705E}, {0x1C, 0x8004705F},
      {0x1D, 0x80047060}, {0x1E, 0x80047061}, {0x1F, 0x80047062}, {0x20, 0x80047063},
      {0x21, 0x80047064}, {0x22, 0x80047065}, {0x23, 0x80047066}, {0x24, 0x80047067},
      {0x25, 0x00047065}, {0x26, 0x00047066}, {0x27, 0x00047067}, {0x28, 0x00047068},
      {0x29, 0x00047069}, {0x2A, 0x80044214}, {0x2B, 0x80044215}, {0x2C, 0x80044216},
      {0x30, 0x80044001}, {0x31, 0x80044218}};
  auto it = results.find(id);
  // An id outside the table gives 0x8000FFFF, which is E_UNEXPECTED. The cast to the signed
  // HRESULT makes codes with the top bit negative, and that is what FAILED tests.
  return static_cast<HRESULT>(it == results.end() ? 0x8000FFFF : it->second);
}

// Returns a copy made while the lock is held, so the caller can walk through it while other
// threads go on reporting.
std::vector<ReportRecord> RecordingReporter::Records() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return records_;
}

// With nothing recorded the answer has id 0 and no inserts. ReportHResult also records id 0, but
// with one insert, its description.
ReportRecord RecordingReporter::Last() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return records_.empty() ? ReportRecord{0, {}, ""} : records_.back();
}

void RecordingReporter::Clear() {
  std::lock_guard<std::mutex> hold(mutex_);
  records_.clear();
}

// The inserts are stored in the order given, and tests compare them in that order. The mutex is
// not recursive, so nothing called from here may report or read the records.
HRESULT RecordingReporter::Record(DWORD id, MessageInserts inserts, const std::string& extra) {
  std::lock_guard<std::mutex> hold(mutex_);
  records_.push_back({id, std::move(inserts), extra});
  return ResultOf(id);
}

// Gives an empty name when there is no context source, when the lookup fails, or when it succeeds
// without a context. The report is then still recorded, with an empty insert in the method's
// place.
std::string RecordingReporter::CurrentMethod() const {
  const CCallContext* context = nullptr;
  if (contexts_ == nullptr || FAILED(contexts_->GetCallContext(&context)) || context == nullptr) {
    return std::string();
  }
  return context->GetMethodName();
}

// Id 0 is not in the table, so Record's answer would be E_UNEXPECTED. It is dropped and the
// caller's code goes back unchanged: E_ACCESSDENIED in, E_ACCESSDENIED out.
HRESULT RecordingReporter::ReportHResult(HRESULT hr, const std::string& description) {
  Record(0, {description}, "");
  return hr;
}
// Takes any id, even one the table lacks; that report is recorded all the same and answered with
// E_UNEXPECTED.
HRESULT RecordingReporter::ReportError(DWORD id, const MessageInserts& inserts) {
  return Record(id, inserts, "");
}
HRESULT RecordingReporter::ReportErrorWithText(DWORD id, const std::string& extra,
                                               const MessageInserts& inserts) {
  return Record(id, inserts, extra);
}
// The insert list holds one empty string and is not itself empty, so a comparison must expect {""}
// here and in ReportIOTimeout.
HRESULT RecordingReporter::ReportIOError(const std::string& extra) { return Record(0x2A, {""}, extra); }
HRESULT RecordingReporter::ReportIOTimeout(const std::string& extra) { return Record(0x2B, {""}, extra); }
HRESULT RecordingReporter::ReportModelNotSupported(const std::string& feature, const std::string& extra) {
  return Record(0x2C, {feature}, extra);
}
HRESULT RecordingReporter::ReportMethodNotSupported(const std::string& method, const std::string& extra) {
  return Record(0x09, {method}, extra);
}
// CurrentMethod runs while the arguments are evaluated, before Record takes the mutex, so the
// context lookup happens without the lock.
HRESULT RecordingReporter::ReportMethodNotSupported_CurrentMethod(const std::string& extra) {
  return Record(0x09, {CurrentMethod()}, extra);
}
HRESULT RecordingReporter::ReportPropertyNotSupported(const std::string& property,
                                                      const std::string& extra) {
  return Record(0x0A, {property}, extra);
}
HRESULT RecordingReporter::ReportPropertyNotSupported_CurrentMethod(const std::string& extra) {
  return Record(0x0A, {CurrentMethod()}, extra);
}
// All the invalid value overloads record 0x08 with value, method, parameter, although the method
// comes first in the arguments. For method "put_A", parameter "val" and true the inserts are
// "True", "put_A", "val", and the result is 0x80047010.
HRESULT RecordingReporter::ReportInvalidValue(const std::string& method, const std::string& parameter,
                                              bool value, const std::string& extra) {
  return Record(0x08, {value ? "True" : "False", method, parameter}, extra);
}
HRESULT RecordingReporter::ReportInvalidValue(const std::string& method, const std::string& parameter,
                                              std::int32_t value, const char* format,
                                              const std::string& extra) {
  return Record(0x08, {Printed(format, value), method, parameter}, extra);
}
HRESULT RecordingReporter::ReportInvalidValue(const std::string& method, const std::string& parameter,
                                              double value, const char* format, const std::string& extra) {
  return Record(0x08, {Printed(format, value), method, parameter}, extra);
}
// Without this overload a string literal would pick the bool one, because a pointer converts to
// bool ahead of std::string, and would be recorded as "True". A null pointer is recorded as empty
// text, since a std::string must not be built from null.
HRESULT RecordingReporter::ReportInvalidValue(const std::string& method, const std::string& parameter,
                                              const char* value, const std::string& extra) {
  return Record(0x08, {value ? value : "", method, parameter}, extra);
}
HRESULT RecordingReporter::ReportInvalidValue(const std::string& method, const std::string& parameter,
                                              const wchar_t* value, const std::string& extra) {
  // Null is tested first because wcslen cannot take it. The text is converted with the calling
  // thread's ANSI code page, so characters outside that page may not survive.
  const std::string narrow = value ? WideToNarrow(value, wcslen(value), CP_THREAD_ACP) : "";
  return Record(0x08, {narrow, method, parameter}, extra);
}
HRESULT RecordingReporter::ReportInvalidValue(const std::string& method, const std::string& parameter,
                                              const std::string& value, const std::string& extra) {
  return Record(0x08, {value, method, parameter}, extra);
}
// These variants only look up the method name and pass the rest to the overload for the same value
// type, so the id and the insert order stay those of ReportInvalidValue.
HRESULT RecordingReporter::ReportInvalidValue_CurrentMethod(const std::string& parameter, bool value,
                                                            const std::string& extra) {
  return ReportInvalidValue(CurrentMethod(), parameter, value, extra);
}
HRESULT RecordingReporter::ReportInvalidValue_CurrentMethod(const std::string& parameter,
                                                            std::int32_t value, const char* format,
                                                            const std::string& extra) {
  return ReportInvalidValue(CurrentMethod(), parameter, value, format, extra);
}
HRESULT RecordingReporter::ReportInvalidValue_CurrentMethod(const std::string& parameter, double value,
                                                            const char* format, const std::string& extra) {
  return ReportInvalidValue(CurrentMethod(), parameter, value, format, extra);
}
HRESULT RecordingReporter::ReportInvalidValue_CurrentMethod(const std::string& parameter,
                                                            const char* value, const std::string& extra) {
  return ReportInvalidValue(CurrentMethod(), parameter, value, extra);
}
HRESULT RecordingReporter::ReportInvalidValue_CurrentMethod(const std::string& parameter,
                                                            const wchar_t* value, const std::string& extra) {
  return ReportInvalidValue(CurrentMethod(), parameter, value, extra);
}
HRESULT RecordingReporter::ReportInvalidValue_CurrentMethod(const std::string& parameter,
                                                            const std::string& value,
                                                            const std::string& extra) {
  return ReportInvalidValue(CurrentMethod(), parameter, value, extra);
}

// The messages without inserts of their own.
#define QORB_PLAIN(name, id) \
  HRESULT RecordingReporter::name(const std::string& extra) { return Record(id, {}, extra); }
// Each line defines one method that records an empty insert list; the id alone picks the result,
// so ReportNotInitialized with 0x0C returns 0x8004701D. The ids follow no order here and must
// agree with the table in ResultOf. The last five, 0x25 to 0x29, return success codes.
QORB_PLAIN(ReportAlreadyInitialized, 0x1E)
QORB_PLAIN(ReportBadlyFormedSelector, 0x23)
QORB_PLAIN(ReportCannotChangeSimulation, 0x1F)
QORB_PLAIN(ReportCannotOpenFile, 0x04)
QORB_PLAIN(ReportUnrecoverableFailure, 0x02)
QORB_PLAIN(ReportChannelNameRequired, 0x0F)
QORB_PLAIN(ReportFileNotFound, 0x18)
QORB_PLAIN(ReportIdQueryFailed, 0x1B)
QORB_PLAIN(ReportInstrumentError, 0x03)
QORB_PLAIN(ReportInvalidFileFormat, 0x19)
QORB_PLAIN(ReportInvalidPathName, 0x07)
QORB_PLAIN(ReportMissingOptionName, 0x10)
QORB_PLAIN(ReportMissingOptionValue, 0x11)
QORB_PLAIN(ReportNotInitialized, 0x0C)
QORB_PLAIN(ReportOperationPending, 0x15)
QORB_PLAIN(ReportOutOfMemory, 0x14)
QORB_PLAIN(ReportFileReadError, 0x05)
QORB_PLAIN(ReportResetFailed, 0x1C)
QORB_PLAIN(ReportUnknownResource, 0x1D)
QORB_PLAIN(ReportStatusNotAvailable, 0x1A)
QORB_PLAIN(ReportTooManyOpenFiles, 0x0E)
QORB_PLAIN(ReportUnexpectedResponse, 0x17)
QORB_PLAIN(ReportUnknownChannelName, 0x0D)
QORB_PLAIN(ReportUnknownNameInSelector, 0x22)
QORB_PLAIN(ReportUnknownPhysicalName, 0x24)
QORB_PLAIN(ReportFileWriteError, 0x06)
QORB_PLAIN(ReportErrorQueryNotSupported, 0x28)
QORB_PLAIN(ReportIdQueryNotSupported, 0x25)
QORB_PLAIN(ReportResetNotSupported, 0x26)
QORB_PLAIN(ReportRevisionQueryNotSupported, 0x29)
QORB_PLAIN(ReportSelfTestNotSupported, 0x27)
#undef QORB_PLAIN

HRESULT RecordingReporter::ReportUnknownOptionName(const std::string& name, const std::string& extra) {
  return Record(0x12, {name}, extra);
}
HRESULT RecordingReporter::ReportUnknownOptionValue(const std::string& value, const std::string& extra) {
  return Record(0x13, {value}, extra);
}
HRESULT RecordingReporter::ReportInvalidSelectorLevels(const std::string& repCapName,
                                                       const std::string& extra) {
  return Record(0x20, {repCapName}, extra);
}
// The range comes before the name in the inserts, and the result is 0x80047064.
HRESULT RecordingReporter::ReportInvalidSelectorRange(const std::string& range,
                                                      const std::string& repCapName,
                                                      const std::string& extra) {
  return Record(0x21, {range, repCapName}, extra);
}
// Method first, then parameter, as in ReportNullPointer, so a test cannot tell from the record
// which of the two was called.
HRESULT RecordingReporter::ReportNullPointer_CurrentMethod(const std::string& parameter,
                                                           const std::string& extra) {
  return Record(0x16, {CurrentMethod(), parameter}, extra);
}
HRESULT RecordingReporter::ReportNullPointer(const std::string& method, const std::string& parameter,
                                             const std::string& extra) {
  return Record(0x16, {method, parameter}, extra);
}
// The method is the last insert here, whereas 0x08 has it in the middle; swapping them would break
// tests that compare the inserts.
HRESULT RecordingReporter::ReportValueNotSupported_CurrentMethod(const std::string& value,
                                                                 const std::string& parameter,
                                                                 const std::string& extra) {
  return Record(0x0B, {value, parameter, CurrentMethod()}, extra);
}
HRESULT RecordingReporter::ReportValueNotSupported(const std::string& value, const std::string& parameter,
                                                   const std::string& method, const std::string& extra) {
  return Record(0x0B, {value, parameter, method}, extra);
}
// Formats nothing and records nothing: the caller's text, if there is one, is emptied and the call
// fails, so no message wording can be checked through this reporter.
HRESULT RecordingReporter::FormatErrorMessage(DWORD, const MessageInserts&, std::string* text) {
  if (text != nullptr) text->clear();
  return E_NOTIMPL;
}
// The finished text is stored as the only insert and not as extra text, so the record looks like
// one from ReportError with a single insert.
HRESULT RecordingReporter::SetErrorFromMessage(DWORD id, const std::string& text) {
  return Record(id, {text}, "");
}
