// The session's error reporter as the rest of the driver sees it: one operation per
// driver message, each formatting the message-table text with its inserts, setting the
// calling thread's COM error information and returning the message's HRESULT.
//
// Inserts are counted lists of texts (never a variable argument list): a message is
// filled with exactly the texts passed, and no caller's text is ever read as a format.
// The "extra" text, when not empty, follows the formatted message after "\r\n" as it is.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

using MessageInserts = std::vector<std::string>;

// Gives driver code one call that turns a failure into the HRESULT to return, so callers typically
// end in "return ReportWith(...)". Named operations cover single messages, ReportError and
// ReportErrorWithText take any message by its id, and the last two operations split the work into
// formatting a text and setting it as the thread's error. Callers only borrow the object: the
// protected destructor keeps them from deleting it through this interface.
class IErrorReporter {
 public:
  // For an error that already has its own HRESULT, such as a system failure: the description is
  // given whole, with no message id or inserts. StartTrace uses it to add the file's path to the
  // error and returns the original code itself.
  virtual HRESULT ReportHResult(HRESULT hr, const std::string& description) = 0;
  virtual HRESULT ReportError(DWORD messageId, const MessageInserts& inserts) = 0;
  // The extra text comes before the inserts in the argument list but after the message in the
  // result. It fills no place in the message.
  virtual HRESULT ReportErrorWithText(DWORD messageId, const std::string& extra,
                                      const MessageInserts& inserts) = 0;
  virtual HRESULT ReportIOError(const std::string& extra) = 0;
  virtual HRESULT ReportIOTimeout(const std::string& extra) = 0;
  virtual HRESULT ReportModelNotSupported(const std::string& feature, const std::string& extra) = 0;
  virtual HRESULT ReportMethodNotSupported(const std::string& method, const std::string& extra) = 0;
  // The _CurrentMethod forms take no method name, so an implementation has to find it from the
  // call in progress. Outside such a call, use the form that takes the name.
  virtual HRESULT ReportMethodNotSupported_CurrentMethod(const std::string& extra) = 0;
  virtual HRESULT ReportPropertyNotSupported(const std::string& property, const std::string& extra) = 0;
  virtual HRESULT ReportPropertyNotSupported_CurrentMethod(const std::string& extra) = 0;
  // Takes no format, unlike the integer and double forms. Leaving the format out of a call with an
  // integer variable therefore still compiles, but picks this overload and reports a truth value:
  // 5 would become true.
  virtual HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter, bool value,
                                     const std::string& extra) = 0;
  // Pass exactly a std::int32_t. A Windows LONG is a different type that converts equally well to
  // this overload and to the double one, so the call would be ambiguous without a cast.
  virtual HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter,
                                     std::int32_t value, const char* format, const std::string& extra) = 0;
  virtual HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter, double value,
                                     const char* format, const std::string& extra) = 0;
  // Needed beside the std::string form: without the pointer overloads a string literal would
  // convert to bool in preference to std::string, and the message would lose its text.
  virtual HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter,
                                     const char* value, const std::string& extra) = 0;
  // Inserts are narrow strings, so an implementation must convert this value before it can fill a
  // message.
  virtual HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter,
                                     const wchar_t* value, const std::string& extra) = 0;
  virtual HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter,
                                     const std::string& value, const std::string& extra) = 0;
  virtual HRESULT ReportInvalidValue_CurrentMethod(const std::string& parameter, bool value,
                                                   const std::string& extra) = 0;
  // The same overload rules hold as for ReportInvalidValue: keep the format argument, and cast a
  // LONG to std::int32_t.
  virtual HRESULT ReportInvalidValue_CurrentMethod(const std::string& parameter, std::int32_t value,
                                                   const char* format, const std::string& extra) = 0;
  virtual HRESULT ReportInvalidValue_CurrentMethod(const std::string& parameter, double value,
                                                   const char* format, const std::string& extra) = 0;
  virtual HRESULT ReportInvalidValue_CurrentMethod(const std::string& parameter, const char* value,
                                                   const std::string& extra) = 0;
  virtual HRESULT ReportInvalidValue_CurrentMethod(const std::string& parameter, const wchar_t* value,
                                                   const std::string& extra) = 0;
  virtual HRESULT ReportInvalidValue_CurrentMethod(const std::string& parameter, const std::string& value,
                                                   const std::string& extra) = 0;
  virtual HRESULT ReportAlreadyInitialized(const std::string& extra) = 0;
  virtual HRESULT ReportUnknownOptionName(const std::string& name, const std::string& extra) = 0;
  // The refused text goes in value and the reason in extra. Initialize, for instance, passes
  // "True" with a sentence saying that interchange checking is not supported.
  virtual HRESULT ReportUnknownOptionValue(const std::string& value, const std::string& extra) = 0;
  virtual HRESULT ReportBadlyFormedSelector(const std::string& extra) = 0;
  virtual HRESULT ReportCannotChangeSimulation(const std::string& extra) = 0;
  virtual HRESULT ReportCannotOpenFile(const std::string& extra) = 0;
  virtual HRESULT ReportUnrecoverableFailure(const std::string& extra) = 0;
  virtual HRESULT ReportChannelNameRequired(const std::string& extra) = 0;
  virtual HRESULT ReportFileNotFound(const std::string& extra) = 0;
  virtual HRESULT ReportIdQueryFailed(const std::string& extra) = 0;
  // PollInstrumentError returns this both when error bits are set and when the status query itself
  // fails. It does not read the instrument's error queue, so the details are still there for
  // ErrorQuery.
  virtual HRESULT ReportInstrumentError(const std::string& extra) = 0;
  virtual HRESULT ReportInvalidFileFormat(const std::string& extra) = 0;
  virtual HRESULT ReportInvalidSelectorLevels(const std::string& repCapName, const std::string& extra) = 0;
  // StartTrace reports a trace path here when it is longer than MAX_PATH - 1, that is 259
  // characters, and puts the path in extra.
  virtual HRESULT ReportInvalidPathName(const std::string& extra) = 0;
  // The range comes first, then the capability's name. All three arguments are strings, so a
  // swapped pair compiles and only shows in the message.
  virtual HRESULT ReportInvalidSelectorRange(const std::string& range, const std::string& repCapName,
                                             const std::string& extra) = 0;
  virtual HRESULT ReportMissingOptionName(const std::string& extra) = 0;
  virtual HRESULT ReportMissingOptionValue(const std::string& extra) = 0;
  virtual HRESULT ReportNotInitialized(const std::string& extra) = 0;
  virtual HRESULT ReportNullPointer_CurrentMethod(const std::string& parameter, const std::string& extra) = 0;
  virtual HRESULT ReportNullPointer(const std::string& method, const std::string& parameter,
                                    const std::string& extra) = 0;
  virtual HRESULT ReportOperationPending(const std::string& extra) = 0;
  virtual HRESULT ReportOutOfMemory(const std::string& extra) = 0;
  virtual HRESULT ReportFileReadError(const std::string& extra) = 0;
  // During Initialize this replaces whatever failure the Reset call returned, so the caller sees
  // one code for any failed reset.
  virtual HRESULT ReportResetFailed(const std::string& extra) = 0;
  virtual HRESULT ReportUnknownResource(const std::string& extra) = 0;
  virtual HRESULT ReportStatusNotAvailable(const std::string& extra) = 0;
  virtual HRESULT ReportTooManyOpenFiles(const std::string& extra) = 0;
  // Used where a reply cannot be parsed; ErrorQuery also returns it when its query fails outright.
  virtual HRESULT ReportUnexpectedResponse(const std::string& extra) = 0;
  virtual HRESULT ReportUnknownChannelName(const std::string& extra) = 0;
  virtual HRESULT ReportUnknownNameInSelector(const std::string& extra) = 0;
  virtual HRESULT ReportUnknownPhysicalName(const std::string& extra) = 0;
  virtual HRESULT ReportValueNotSupported_CurrentMethod(const std::string& value, const std::string& parameter,
                                                        const std::string& extra) = 0;
  // The order here is value, parameter, method, the reverse of ReportInvalidValue's method,
  // parameter, value. The compiler cannot catch a mix-up between strings.
  virtual HRESULT ReportValueNotSupported(const std::string& value, const std::string& parameter,
                                          const std::string& method, const std::string& extra) = 0;
  virtual HRESULT ReportFileWriteError(const std::string& extra) = 0;
  virtual HRESULT ReportErrorQueryNotSupported(const std::string& extra) = 0;
  virtual HRESULT ReportIdQueryNotSupported(const std::string& extra) = 0;
  virtual HRESULT ReportResetNotSupported(const std::string& extra) = 0;
  virtual HRESULT ReportRevisionQueryNotSupported(const std::string& extra) = 0;
  virtual HRESULT ReportSelfTestNotSupported(const std::string& extra) = 0;
  // Fills *text with the message of the id and its inserts, trimmed; S_OK or a failure.
  virtual HRESULT FormatErrorMessage(DWORD messageId, const MessageInserts& inserts, std::string* text) = 0;
  // Sets the thread's error information for an already formatted text; the id's HRESULT.
  virtual HRESULT SetErrorFromMessage(DWORD messageId, const std::string& text) = 0;

 protected:
  // Deleted only as the concrete class that made it.
  ~IErrorReporter() = default;
};
