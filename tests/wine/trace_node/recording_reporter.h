// An error reporter for tests: every report is recorded as "Name(argument|argument...)"
// and answers the HRESULT the test set (E_FAIL unless told otherwise).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "framework/error_reporter.h"

namespace trace_test {

// Turns reports into plain strings, so that a test can compare calls without a mocking library. An
// override hands its own name and its arguments, converted by the Text overloads and joined in
// signature order, to Record, which appends the line and returns the preset result.
// FormatErrorMessage is the exception: it fills in a text and leaves the list alone. A test sets
// result before the call under test and reads reports afterwards. Nothing here empties the list,
// so reports from several calls on one object add up in call order.
class RecordingReporter : public IErrorReporter {
 public:
  // Returned unchanged by whatever goes through Record. Code that passes on the reporter's HRESULT
  // can be checked by setting a distinctive value here first.
  HRESULT result = E_FAIL;
  // Oldest first. Check the size before indexing, since a report that was not made leaves no
  // entry.
  std::vector<std::string> reports;

  // The code is written as a signed decimal, not in hex: E_FAIL (0x80004005) with the description
  // "x" gives "ReportHResult(-2147467259|x)".
  HRESULT ReportHResult(HRESULT hr, const std::string& description) override {
    return Record("ReportHResult", Text(hr) + "|" + Text(description));
  }
  // The inserts form a single field with commas inside it, so id 5 with inserts "a" and "b" is
  // recorded as "ReportError(5|a,b)". The bar separates arguments, the comma separates inserts.
  HRESULT ReportError(DWORD messageId, const MessageInserts& inserts) override {
    return Record("ReportError", Text(messageId) + "|" + Text(inserts));
  }
  // The extra text stands between the id and the inserts, as in the signature: id 5, extra "x" and
  // insert "a" give "ReportErrorWithText(5|x|a)".
  HRESULT ReportErrorWithText(DWORD messageId, const std::string& extra, const MessageInserts& inserts) override {
    return Record("ReportErrorWithText", Text(messageId) + "|" + Text(extra) + "|" + Text(inserts));
  }
  // A report with one argument has no bar, and an empty text still leaves the brackets:
  // "ReportIOError()".
  HRESULT ReportIOError(const std::string& extra) override {
    return Record("ReportIOError", Text(extra));
  }
  HRESULT ReportIOTimeout(const std::string& extra) override {
    return Record("ReportIOTimeout", Text(extra));
  }
  // An empty extra keeps its bar, so feature "f" alone is recorded as
  // "ReportModelNotSupported(f|)". Expected strings must include that trailing bar.
  HRESULT ReportModelNotSupported(const std::string& feature, const std::string& extra) override {
    return Record("ReportModelNotSupported", Text(feature) + "|" + Text(extra));
  }
  HRESULT ReportMethodNotSupported(const std::string& method, const std::string& extra) override {
    return Record("ReportMethodNotSupported", Text(method) + "|" + Text(extra));
  }
  // The _CurrentMethod variants take no method name, and none is added to the record. The suffix
  // stays in the recorded name, so a test can tell which of the two forms was called.
  HRESULT ReportMethodNotSupported_CurrentMethod(const std::string& extra) override {
    return Record("ReportMethodNotSupported_CurrentMethod", Text(extra));
  }
  HRESULT ReportPropertyNotSupported(const std::string& property, const std::string& extra) override {
    return Record("ReportPropertyNotSupported", Text(property) + "|" + Text(extra));
  }
  HRESULT ReportPropertyNotSupported_CurrentMethod(const std::string& extra) override {
    return Record("ReportPropertyNotSupported_CurrentMethod", Text(extra));
  }
  // The ReportInvalidValue overloads share one recorded name, so the type of the value shows only
  // in how it is written and in whether a format field follows it. A bool appears as "true" or
  // "false" and has no format field.
  HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter, bool value, const std::string& extra) override {
    return Record("ReportInvalidValue", Text(method) + "|" + Text(parameter) + "|" + Text(value) + "|" + Text(extra));
  }
  // The format is recorded as passed and is not applied to the value: method "M", parameter "p",
  // value 9, format "%d" and an empty extra give "ReportInvalidValue(M|p|9|%d|)". A null format is
  // recorded as "(null)".
  HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter, std::int32_t value, const char* format, const std::string& extra) override {
    return Record("ReportInvalidValue", Text(method) + "|" + Text(parameter) + "|" + Text(value) + "|" + Text(format) + "|" + Text(extra));
  }
  // The value has six decimals whatever the format says, so 100.5 is recorded as "100.500000".
  HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter, double value, const char* format, const std::string& extra) override {
    return Record("ReportInvalidValue", Text(method) + "|" + Text(parameter) + "|" + Text(value) + "|" + Text(format) + "|" + Text(extra));
  }
  // A null value is recorded as "(null)" instead of being turned into a std::string, which would
  // be undefined behaviour.
  HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter, const char* value, const std::string& extra) override {
    return Record("ReportInvalidValue", Text(method) + "|" + Text(parameter) + "|" + Text(value) + "|" + Text(extra));
  }
  // Wide text is not converted. The record tells a null pointer from a non-null one, but two
  // different wide strings both read "(wide)".
  HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter, const wchar_t* value, const std::string& extra) override {
    return Record("ReportInvalidValue", Text(method) + "|" + Text(parameter) + "|" + Text(value) + "|" + Text(extra));
  }
  // An empty string leaves an empty field between two bars, which keeps it distinct from the
  // "(null)" of the pointer overloads.
  HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter, const std::string& value, const std::string& extra) override {
    return Record("ReportInvalidValue", Text(method) + "|" + Text(parameter) + "|" + Text(value) + "|" + Text(extra));
  }
  // Here the parameter name is the first field, because there is no method argument: "p", true and
  // an empty extra give "ReportInvalidValue_CurrentMethod(p|true|)".
  HRESULT ReportInvalidValue_CurrentMethod(const std::string& parameter, bool value, const std::string& extra) override {
    return Record("ReportInvalidValue_CurrentMethod", Text(parameter) + "|" + Text(value) + "|" + Text(extra));
  }
  HRESULT ReportInvalidValue_CurrentMethod(const std::string& parameter, std::int32_t value, const char* format, const std::string& extra) override {
    return Record("ReportInvalidValue_CurrentMethod", Text(parameter) + "|" + Text(value) + "|" + Text(format) + "|" + Text(extra));
  }
  // Both the fixed six decimals and the unused format show up here: "p", 0.5, "%g" and an empty
  // extra give "ReportInvalidValue_CurrentMethod(p|0.500000|%g|)".
  HRESULT ReportInvalidValue_CurrentMethod(const std::string& parameter, double value, const char* format, const std::string& extra) override {
    return Record("ReportInvalidValue_CurrentMethod", Text(parameter) + "|" + Text(value) + "|" + Text(format) + "|" + Text(extra));
  }
  HRESULT ReportInvalidValue_CurrentMethod(const std::string& parameter, const char* value, const std::string& extra) override {
    return Record("ReportInvalidValue_CurrentMethod", Text(parameter) + "|" + Text(value) + "|" + Text(extra));
  }
  HRESULT ReportInvalidValue_CurrentMethod(const std::string& parameter, const wchar_t* value, const std::string& extra) override {
    return Record("ReportInvalidValue_CurrentMethod", Text(parameter) + "|" + Text(value) + "|" + Text(extra));
  }
  HRESULT ReportInvalidValue_CurrentMethod(const std::string& parameter, const std::string& value, const std::string& extra) override {
    return Record("ReportInvalidValue_CurrentMethod", Text(parameter) + "|" + Text(value) + "|" + Text(extra));
  }
  HRESULT ReportAlreadyInitialized(const std::string& extra) override {
    return Record("ReportAlreadyInitialized", Text(extra));
  }
  HRESULT ReportUnknownOptionName(const std::string& name, const std::string& extra) override {
    return Record("ReportUnknownOptionName", Text(name) + "|" + Text(extra));
  }
  HRESULT ReportUnknownOptionValue(const std::string& value, const std::string& extra) override {
    return Record("ReportUnknownOptionValue", Text(value) + "|" + Text(extra));
  }
  HRESULT ReportBadlyFormedSelector(const std::string& extra) override {
    return Record("ReportBadlyFormedSelector", Text(extra));
  }
  HRESULT ReportCannotChangeSimulation(const std::string& extra) override {
    return Record("ReportCannotChangeSimulation", Text(extra));
  }
  HRESULT ReportCannotOpenFile(const std::string& extra) override {
    return Record("ReportCannotOpenFile", Text(extra));
  }
  HRESULT ReportUnrecoverableFailure(const std::string& extra) override {
    return Record("ReportUnrecoverableFailure", Text(extra));
  }
  HRESULT ReportChannelNameRequired(const std::string& extra) override {
    return Record("ReportChannelNameRequired", Text(extra));
  }
  HRESULT ReportFileNotFound(const std::string& extra) override {
    return Record("ReportFileNotFound", Text(extra));
  }
  HRESULT ReportIdQueryFailed(const std::string& extra) override {
    return Record("ReportIdQueryFailed", Text(extra));
  }
  HRESULT ReportInstrumentError(const std::string& extra) override {
    return Record("ReportInstrumentError", Text(extra));
  }
  HRESULT ReportInvalidFileFormat(const std::string& extra) override {
    return Record("ReportInvalidFileFormat", Text(extra));
  }
  HRESULT ReportInvalidSelectorLevels(const std::string& repCapName, const std::string& extra) override {
    return Record("ReportInvalidSelectorLevels", Text(repCapName) + "|" + Text(extra));
  }
  HRESULT ReportInvalidPathName(const std::string& extra) override {
    return Record("ReportInvalidPathName", Text(extra));
  }
  // The range comes before the capability name, while ReportInvalidSelectorLevels starts with the
  // capability name.
  HRESULT ReportInvalidSelectorRange(const std::string& range, const std::string& repCapName, const std::string& extra) override {
    return Record("ReportInvalidSelectorRange", Text(range) + "|" + Text(repCapName) + "|" + Text(extra));
  }
  HRESULT ReportMissingOptionName(const std::string& extra) override {
    return Record("ReportMissingOptionName", Text(extra));
  }
  HRESULT ReportMissingOptionValue(const std::string& extra) override {
    return Record("ReportMissingOptionValue", Text(extra));
  }
  HRESULT ReportNotInitialized(const std::string& extra) override {
    return Record("ReportNotInitialized", Text(extra));
  }
  HRESULT ReportNullPointer_CurrentMethod(const std::string& parameter, const std::string& extra) override {
    return Record("ReportNullPointer_CurrentMethod", Text(parameter) + "|" + Text(extra));
  }
  // The method name comes first here. The _CurrentMethod form above starts with the parameter, so
  // expected strings for the two differ in name and in field count.
  HRESULT ReportNullPointer(const std::string& method, const std::string& parameter, const std::string& extra) override {
    return Record("ReportNullPointer", Text(method) + "|" + Text(parameter) + "|" + Text(extra));
  }
  HRESULT ReportOperationPending(const std::string& extra) override {
    return Record("ReportOperationPending", Text(extra));
  }
  HRESULT ReportOutOfMemory(const std::string& extra) override {
    return Record("ReportOutOfMemory", Text(extra));
  }
  HRESULT ReportFileReadError(const std::string& extra) override {
    return Record("ReportFileReadError", Text(extra));
  }
  HRESULT ReportResetFailed(const std::string& extra) override {
    return Record("ReportResetFailed", Text(extra));
  }
  HRESULT ReportUnknownResource(const std::string& extra) override {
    return Record("ReportUnknownResource", Text(extra));
  }
  HRESULT ReportStatusNotAvailable(const std::string& extra) override {
    return Record("ReportStatusNotAvailable", Text(extra));
  }
  HRESULT ReportTooManyOpenFiles(const std::string& extra) override {
    return Record("ReportTooManyOpenFiles", Text(extra));
  }
  // The node tests compare this record in full, so the wording that the node builds for an
  // unrecognised boolean is part of what they check.
  HRESULT ReportUnexpectedResponse(const std::string& extra) override {
    return Record("ReportUnexpectedResponse", Text(extra));
  }
  HRESULT ReportUnknownChannelName(const std::string& extra) override {
    return Record("ReportUnknownChannelName", Text(extra));
  }
  HRESULT ReportUnknownNameInSelector(const std::string& extra) override {
    return Record("ReportUnknownNameInSelector", Text(extra));
  }
  HRESULT ReportUnknownPhysicalName(const std::string& extra) override {
    return Record("ReportUnknownPhysicalName", Text(extra));
  }
  // The value comes before the parameter here, the reverse of the ReportInvalidValue family.
  HRESULT ReportValueNotSupported_CurrentMethod(const std::string& value, const std::string& parameter, const std::string& extra) override {
    return Record("ReportValueNotSupported_CurrentMethod", Text(value) + "|" + Text(parameter) + "|" + Text(extra));
  }
  // The method name is the third field, after value and parameter, not the first as in
  // ReportInvalidValue.
  HRESULT ReportValueNotSupported(const std::string& value, const std::string& parameter, const std::string& method, const std::string& extra) override {
    return Record("ReportValueNotSupported", Text(value) + "|" + Text(parameter) + "|" + Text(method) + "|" + Text(extra));
  }
  HRESULT ReportFileWriteError(const std::string& extra) override {
    return Record("ReportFileWriteError", Text(extra));
  }
  HRESULT ReportErrorQueryNotSupported(const std::string& extra) override {
    return Record("ReportErrorQueryNotSupported", Text(extra));
  }
  HRESULT ReportIdQueryNotSupported(const std::string& extra) override {
    return Record("ReportIdQueryNotSupported", Text(extra));
  }
  HRESULT ReportResetNotSupported(const std::string& extra) override {
    return Record("ReportResetNotSupported", Text(extra));
  }
  HRESULT ReportRevisionQueryNotSupported(const std::string& extra) override {
    return Record("ReportRevisionQueryNotSupported", Text(extra));
  }
  HRESULT ReportSelfTestNotSupported(const std::string& extra) override {
    return Record("ReportSelfTestNotSupported", Text(extra));
  }
  // Does not go through Record: a call leaves no trace in reports and succeeds even when result
  // holds a failure. The text depends on the id alone, so id 12 gives "message 12" whatever the
  // inserts are, and a null text pointer is accepted.
  HRESULT FormatErrorMessage(DWORD messageId, const MessageInserts& inserts, std::string* text) override {
    if (text) *text = "message " + std::to_string(messageId);
    return S_OK;
  }
  // Recorded like a report and answers result, unlike FormatErrorMessage. The id appears in
  // decimal, ahead of the text.
  HRESULT SetErrorFromMessage(DWORD messageId, const std::string& text) override {
    return Record("SetErrorFromMessage", Text(messageId) + "|" + Text(text));
  }

 private:
  // Fields are not escaped, so a bar or bracket inside an argument appears as it is. Storing the
  // line before returning keeps the list complete for failing and succeeding results alike.
  HRESULT Record(const char* name, const std::string& arguments) {
    reports.push_back(std::string(name) + "(" + arguments + ")");
    return result;
  }
  static std::string Text(const std::string& value) { return value; }
  // This overload has to exist beside the std::string one: a pointer converts to bool by a
  // standard conversion, which is preferred to building a std::string, so without it a C string
  // would be recorded as "true".
  static std::string Text(const char* value) { return value ? value : "(null)"; }
  static std::string Text(const wchar_t* value) { return value ? "(wide)" : "(null)"; }
  static std::string Text(bool value) { return value ? "true" : "false"; }
  static std::string Text(std::int32_t value) { return std::to_string(value); }
  // int and long are distinct types even where both have 32 bits. With no exact match, a long
  // argument would be ambiguous among the bool, integer and double overloads.
  static std::string Text(long value) { return std::to_string(value); }
  // Unsigned, so a message id with the top bit set stays positive: 0x80047010 is recorded as
  // 2147774480, while the same bits passed as an HRESULT would be negative.
  static std::string Text(DWORD value) { return std::to_string(value); }
  static std::string Text(double value) { return std::to_string(value); }
  // The comma is added once there is text before it, so "a" and "b" become "a,b" and an empty
  // collection becomes an empty field.
  static std::string Text(const MessageInserts& inserts) {
    std::string all;
    for (const std::string& insert : inserts) all += (all.empty() ? "" : ",") + insert;
    return all;
  }
};

}  // namespace trace_test
