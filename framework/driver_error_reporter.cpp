/*
 * Turns each kind of driver failure into a message id with its inserts and hands them, with the
 * caller's extra text, to ReportErrorWithText of the base class. Variants for the method in
 * progress look up its name and forward to the variant that takes a name; typed invalid values are
 * first turned into text. SetErrorFromMessage takes a finished text and adds the HRESULT and help
 * context from one constant table, which must stay sorted because it is searched by bisection. An
 * object without a session has a static path that formats through a temporary reporter and sets
 * the thread's error information itself.
 */
#include "framework/driver_error_reporter.h"

#include <algorithm>
#include <cwchar>

#include "framework/message_ids.h"
#include "framework/portable/report_value_text.h"
#include "platform/com_support/com_strings.h"
#include "qorb_rtd_simulator.h"

namespace {

// Goes out with both SetThreadErrorInfo calls below, whatever the message; the help context
// selects the topic in it.
constexpr wchar_t kHelpFile[] = L"QORBRTDSimulator.chm";
// Same value as E_UNEXPECTED. The literal is unsigned because its top bit is set, so it needs a
// cast to the signed HRESULT.
constexpr HRESULT kUnknownMessageHResult = static_cast<HRESULT>(0x8000FFFF);

// One row of the message table: what a message id turns into when it becomes COM error
// information.
struct MessageEntry {
  // Search key of FindMessage. Ids must be unique, since the search stops at the first of two
  // equal ones.
  MessageId id;
  // Kept unsigned so that codes such as 0x80047000 can stand in the braces without a narrowing
  // error; HResultOfMessage casts them. The top bit is the severity: 0x80047065 is a failure,
  // while 0x00047065, in the row of kMsgIdQueryNotSupported, is a success code although the low
  // bits agree.
  std::uint32_t hresult;
  // It is 3 for the last five rows, whose codes begin with 0x80044, and 0 for the others.
  DWORD helpContext;
};

// Sorted by id.
constexpr MessageEntry kMessages[] = {
    {kMsgSuccess, 0x00000000, 0},
    {kMsgUnrecoverableFailure, 0x80047000, 0},
    {kMsgInstrumentError, 0x80047001, 0},
    {kMsgCannotOpenFile, 0x80047002, 0},
    {kMsgFileReadError, 0x80047003, 0},
    {kMsgFileWriteError, 0x80047004, 0},
    {kMsgInvalidPathName, 0x8004700B, 0},
    {kMsgInvalidValue, 0x80047010, 0},
    {kMsgMethodNotSupported, 0x80047011, 0},
    {kMsgPropertyNotSupported, 0x80047012, 0},
    {kMsgValueNotSupported, 0x80047013, 0},
    {kMsgNotInitialized, 0x8004701D, 0},
    {kMsgUnknownChannelName, 0x80047020, 0},
    {kMsgTooManyOpenFiles, 0x80047023, 0},
    {kMsgChannelNameRequired, 0x80047044, 0},
    {kMsgMissingOptionName, 0x80047049, 0},
    {kMsgMissingOptionValue, 0x8004704A, 0},
    {kMsgUnknownOptionName, 0x8004704B, 0},
    {kMsgUnknownOptionValue, 0x8004704C, 0},
    {kMsgOutOfMemory, 0x80047056, 0},
    {kMsgOperationPending, 0x80047057, 0},
    {kMsgNullPointer, 0x80047058, 0},
    {kMsgUnexpectedResponse, 0x80047059, 0},
    {kMsgFileNotFound, 0x8004705B, 0},
    {kMsgInvalidFileFormat, 0x8004705C, 0},
    {kMsgStatusNotAvailable, 0x8004705D, 0},
    {kMsgIdQueryFailed, 0x8004705E, 0},
    {kMsgResetFailed, 0x8004705F, 0},
    {kMsgUnknownResource, 0x80047060, 0},
    {kMsgAlreadyInitialized, 0x80047061, 0},
    {kMsgCannotChangeSimulation, 0x80047062, 0},
    {kMsgInvalidSelectorLevels, 0x80047063, 0},
    {kMsgInvalidSelectorRange, 0x80047064, 0},
    {kMsgUnknownNameInSelector, 0x80047065, 0},
    {kMsgBadlyFormedSelector, 0x80047066, 0},
    {kMsgUnknownPhysicalName, 0x80047067, 0},
    {kMsgIdQueryNotSupported, 0x00047065, 0},
    {kMsgResetNotSupported, 0x00047066, 0},
    {kMsgSelfTestNotSupported, 0x00047067, 0},
    {kMsgErrorQueryNotSupported, 0x00047068, 0},
    {kMsgRevisionQueryNotSupported, 0x00047069, 0},
    {kMsgIOError, 0x80044214, 3},           // E_QORBRTDSIMULATOR_IO_GENERAL
    {kMsgIOTimeout, 0x80044215, 3},         // E_QORBRTDSIMULATOR_IO_TIMEOUT
    {kMsgModelNotSupported, 0x80044216, 3}, // E_QORBRTDSIMULATOR_MODEL_NOT_SUPPORTED
    {kMsgDriverMessage, 0x80044001, 3},     // E_QORBRTDSIMULATOR_SPECIFIC_DRIVER_EXCEPTION
    {kMsgWrappedDriverError, 0x80044218, 3},// E_QORBRTDSIMULATOR_WRAPPED_DRIVER_ERROR
};

// Null means that the id has no row; the two lookups below turn that into their defaults.
const MessageEntry* FindMessage(DWORD messageId) {
  const auto* end = std::end(kMessages);
  // Finds the first row whose id is not below messageId. This needs ascending ids: a row added out
  // of place can make itself or its neighbours impossible to find.
  const auto* found = std::lower_bound(
      std::begin(kMessages), end, messageId,
      [](const MessageEntry& entry, DWORD id) { return entry.id < id; });
  // For an id without a row the search stops at the next higher one, so the ids must be compared.
  // Past the highest id it returns end, which must be ruled out before found is read.
  return found != end && found->id == messageId ? found : nullptr;
}

// A null wide string becomes an empty text, since wcslen must not get a null pointer. Characters
// are converted to the ANSI code page of the calling thread, so those that the page lacks cannot
// survive unchanged.
std::string NarrowOf(const wchar_t* text) {
  return text == nullptr ? std::string() : WideToNarrow(text, std::wcslen(text), CP_THREAD_ACP);
}

}  // namespace

CQORBRTDSimulatorErrorReporter::CQORBRTDSimulatorErrorReporter(ICallContextProvider* callContexts)
    : CErrorReporter(CLSID_QORBRTDSimulator, callContexts, IID_IQORBRTDSimulator) {}

// The temporary reporter has no call context and serves just to format the text. Setting the error
// through it would name the default interface instead of iid, hence the direct call to
// SetThreadErrorInfo.
HRESULT CQORBRTDSimulatorErrorReporter::ReportNotInitializedWithoutSession(const IID& iid) {
  CQORBRTDSimulatorErrorReporter reporter(nullptr);
  std::string text;
  const HRESULT hr = reporter.FormatErrorMessage(kMsgNotInitialized, {}, &text);
  // If the text cannot be formatted, that failure code is returned in place of 0x8004701D, and no
  // error information is set here.
  if (FAILED(hr)) return hr;
  return SetThreadErrorInfo(HResultOfMessage(kMsgNotInitialized), CLSID_QORBRTDSimulator, iid, text,
                            HelpContextOfMessage(kMsgNotInitialized), kHelpFile);
}

// For example, kMsgNotInitialized gives 0x8004701D and kMsgIOTimeout 0x80044215. The result need
// not be a failure: kMsgSuccess gives 0, and the rows from 0x00047065 to 0x00047069 give codes for
// which FAILED is false.
HRESULT CQORBRTDSimulatorErrorReporter::HResultOfMessage(DWORD messageId) {
  const MessageEntry* entry = FindMessage(messageId);
  return entry ? static_cast<HRESULT>(entry->hresult) : kUnknownMessageHResult;
}

// A result of 0 does not show that the id is unknown, as rows such as kMsgInvalidValue hold 0 too.
DWORD CQORBRTDSimulatorErrorReporter::HelpContextOfMessage(DWORD messageId) {
  const MessageEntry* entry = FindMessage(messageId);
  return entry ? entry->helpContext : 0;
}

// Expects the finished text and adds the parts that depend on the id. The interface is looked up
// at this moment, so the COM method must still be in progress for the error to name the right one.
HRESULT CQORBRTDSimulatorErrorReporter::SetErrorFromMessage(DWORD messageId, const std::string& text) {
  return SetThreadErrorInfo(HResultOfMessage(messageId), Source(), CurrentInterface(), text,
                            HelpContextOfMessage(messageId), kHelpFile);
}

// --- Messages with the thread's pending error information as their insert -------------

HRESULT CQORBRTDSimulatorErrorReporter::ReportIOError(const std::string& extra) {
  // The pending description is fetched while the arguments are built, so before
  // ReportErrorWithText runs and can replace the thread's error information. What the failed I/O
  // call left there must still be in place at this point; another COM call in between could
  // overwrite it.
  return ReportErrorWithText(kMsgIOError, extra, {TakeErrorInfoDescription()});
}
HRESULT CQORBRTDSimulatorErrorReporter::ReportIOTimeout(const std::string& extra) {
  // The same order of steps as in ReportIOError; the id differs and leads to 0x80044215 instead of
  // 0x80044214.
  return ReportErrorWithText(kMsgIOTimeout, extra, {TakeErrorInfoDescription()});
}

// --- Messages naming a method, property or feature --------------------------------------

HRESULT CQORBRTDSimulatorErrorReporter::ReportModelNotSupported(const std::string& feature,
                                                                const std::string& extra) {
  // Maps to 0x80044216 with help context 3, unlike the method and property refusals below, whose
  // context is 0.
  return ReportErrorWithText(kMsgModelNotSupported, extra, {feature});
}
HRESULT CQORBRTDSimulatorErrorReporter::ReportMethodNotSupported(const std::string& method,
                                                                 const std::string& extra) {
  return ReportErrorWithText(kMsgMethodNotSupported, extra, {method});
}
HRESULT CQORBRTDSimulatorErrorReporter::ReportMethodNotSupported_CurrentMethod(const std::string& extra) {
  // Takes the name from the call context and goes through the named variant, so both give the same
  // message.
  return ReportMethodNotSupported(CurrentMethod(), extra);
}
HRESULT CQORBRTDSimulatorErrorReporter::ReportPropertyNotSupported(const std::string& property,
                                                                   const std::string& extra) {
  return ReportErrorWithText(kMsgPropertyNotSupported, extra, {property});
}
HRESULT CQORBRTDSimulatorErrorReporter::ReportPropertyNotSupported_CurrentMethod(const std::string& extra) {
  return ReportPropertyNotSupported(CurrentMethod(), extra);
}

// --- Invalid values: value, method, parameter ---------------------------------------------

HRESULT CQORBRTDSimulatorErrorReporter::ReportInvalidValue(const std::string& method,
                                                           const std::string& parameter, bool value,
                                                           const std::string& extra) {
  // The c_str() call picks the const char* overload. The temporary string lives until the whole
  // expression ends, so the pointer stays valid during the nested call; the same holds for the two
  // number overloads below.
  return ReportInvalidValue(method, parameter, BoolValueText(value).c_str(), extra);
}
HRESULT CQORBRTDSimulatorErrorReporter::ReportInvalidValue(const std::string& method,
                                                           const std::string& parameter,
                                                           std::int32_t value, const char* format,
                                                           const std::string& extra) {
  // The format is the caller's, such as the "%d" from FormatEnumValue, and has to suit a 32-bit
  // integer. A LONG matches neither this overload nor the double one better, so callers must cast
  // it to std::int32_t to avoid an ambiguous call.
  return ReportInvalidValue(method, parameter, FormatInt32Value(format, value).c_str(), extra);
}
HRESULT CQORBRTDSimulatorErrorReporter::ReportInvalidValue(const std::string& method,
                                                           const std::string& parameter, double value,
                                                           const char* format,
                                                           const std::string& extra) {
  // A float value also lands here, by promotion to double.
  return ReportInvalidValue(method, parameter, FormatDoubleValue(format, value).c_str(), extra);
}
// The bool and number overloads end here with their text. A separate overload for pointers is
// needed: without it a char pointer would convert to bool in preference to std::string, and the
// message would show a truth value.
HRESULT CQORBRTDSimulatorErrorReporter::ReportInvalidValue(const std::string& method,
                                                           const std::string& parameter,
                                                           const char* value, const std::string& extra) {
  // A null pointer becomes an empty insert, as a std::string must not be built from null. The
  // inserts run value, method, parameter, which is not the order of the arguments.
  return ReportErrorWithText(kMsgInvalidValue, extra,
                             {value ? std::string(value) : std::string(), method, parameter});
}
HRESULT CQORBRTDSimulatorErrorReporter::ReportInvalidValue(const std::string& method,
                                                           const std::string& parameter,
                                                           const wchar_t* value,
                                                           const std::string& extra) {
  // Keeps the insert order of the narrow overload; NarrowOf takes care of a null value.
  return ReportErrorWithText(kMsgInvalidValue, extra, {NarrowOf(value), method, parameter});
}
HRESULT CQORBRTDSimulatorErrorReporter::ReportInvalidValue(const std::string& method,
                                                           const std::string& parameter,
                                                           const std::string& value,
                                                           const std::string& extra) {
  // The string is handed on without c_str(), so a text with embedded null characters is not cut
  // short here.
  return ReportErrorWithText(kMsgInvalidValue, extra, {value, method, parameter});
}

HRESULT CQORBRTDSimulatorErrorReporter::ReportInvalidValue_CurrentMethod(const std::string& parameter,
                                                                         bool value,
                                                                         const std::string& extra) {
  // The value keeps its type on the way, so overload resolution picks the matching named variant;
  // the whole _CurrentMethod group relies on this.
  return ReportInvalidValue(CurrentMethod(), parameter, value, extra);
}
HRESULT CQORBRTDSimulatorErrorReporter::ReportInvalidValue_CurrentMethod(const std::string& parameter,
                                                                         std::int32_t value,
                                                                         const char* format,
                                                                         const std::string& extra) {
  // FormatEnumValue comes in here: a refused value 7 goes with "%d" to the std::int32_t variant,
  // which formats it and passes the text to the const char* overload.
  return ReportInvalidValue(CurrentMethod(), parameter, value, format, extra);
}
HRESULT CQORBRTDSimulatorErrorReporter::ReportInvalidValue_CurrentMethod(const std::string& parameter,
                                                                         double value,
                                                                         const char* format,
                                                                         const std::string& extra) {
  return ReportInvalidValue(CurrentMethod(), parameter, value, format, extra);
}
HRESULT CQORBRTDSimulatorErrorReporter::ReportInvalidValue_CurrentMethod(const std::string& parameter,
                                                                         const char* value,
                                                                         const std::string& extra) {
  // Null is allowed and turns into an empty text in the named variant.
  return ReportInvalidValue(CurrentMethod(), parameter, value, extra);
}
HRESULT CQORBRTDSimulatorErrorReporter::ReportInvalidValue_CurrentMethod(const std::string& parameter,
                                                                         const wchar_t* value,
                                                                         const std::string& extra) {
  return ReportInvalidValue(CurrentMethod(), parameter, value, extra);
}
HRESULT CQORBRTDSimulatorErrorReporter::ReportInvalidValue_CurrentMethod(const std::string& parameter,
                                                                         const std::string& value,
                                                                         const std::string& extra) {
  return ReportInvalidValue(CurrentMethod(), parameter, value, extra);
}

// --- Messages with one or two named inserts ----------------------------------------------

HRESULT CQORBRTDSimulatorErrorReporter::ReportUnknownOptionName(const std::string& name,
                                                                const std::string& extra) {
  return ReportErrorWithText(kMsgUnknownOptionName, extra, {name});
}
HRESULT CQORBRTDSimulatorErrorReporter::ReportUnknownOptionValue(const std::string& value,
                                                                 const std::string& extra) {
  // The value is the only insert, so the option's name appears only if the caller puts it in
  // extra.
  return ReportErrorWithText(kMsgUnknownOptionValue, extra, {value});
}
HRESULT CQORBRTDSimulatorErrorReporter::ReportInvalidSelectorLevels(const std::string& repCapName,
                                                                    const std::string& extra) {
  return ReportErrorWithText(kMsgInvalidSelectorLevels, extra, {repCapName});
}
HRESULT CQORBRTDSimulatorErrorReporter::ReportInvalidSelectorRange(const std::string& range,
                                                                   const std::string& repCapName,
                                                                   const std::string& extra) {
  // The range comes before the name. Both are strings, so a swap would compile and give a
  // misleading message.
  return ReportErrorWithText(kMsgInvalidSelectorRange, extra, {range, repCapName});
}
HRESULT CQORBRTDSimulatorErrorReporter::ReportNullPointer_CurrentMethod(const std::string& parameter,
                                                                        const std::string& extra) {
  return ReportNullPointer(CurrentMethod(), parameter, extra);
}
HRESULT CQORBRTDSimulatorErrorReporter::ReportNullPointer(const std::string& method,
                                                          const std::string& parameter,
                                                          const std::string& extra) {
  // The row for this id holds 0x80047058, the driver's own code and not E_POINTER.
  return ReportErrorWithText(kMsgNullPointer, extra, {method, parameter});
}
HRESULT CQORBRTDSimulatorErrorReporter::ReportValueNotSupported_CurrentMethod(
    const std::string& value, const std::string& parameter, const std::string& extra) {
  // The method is the last argument before extra here, while ReportInvalidValue has it first. All
  // are strings, so the compiler does not catch a mix-up.
  return ReportValueNotSupported(value, parameter, CurrentMethod(), extra);
}
HRESULT CQORBRTDSimulatorErrorReporter::ReportValueNotSupported(const std::string& value,
                                                                const std::string& parameter,
                                                                const std::string& method,
                                                                const std::string& extra) {
  // The inserts run value, parameter, method, whereas kMsgInvalidValue has the method before the
  // parameter.
  return ReportErrorWithText(kMsgValueNotSupported, extra, {value, parameter, method});
}
HRESULT CQORBRTDSimulatorErrorReporter::ReportDriverMessage(const std::string& text,
                                                            const std::string& extra) {
  // The id maps to 0x80044001 whatever the text says, so different library errors can be told
  // apart by their text only.
  return ReportErrorWithText(kMsgDriverMessage, extra, {text});
}
HRESULT CQORBRTDSimulatorErrorReporter::ReportWrappedDriverError(const std::string& statusText,
                                                                 const std::string& extra) {
  // The wrapped status travels as text; the table's code for this id is the fixed 0x80044218, not
  // the status itself.
  return ReportErrorWithText(kMsgWrappedDriverError, extra, {statusText});
}

// --- Messages without inserts --------------------------------------------------------------

#define QORB_REPORT_WITHOUT_INSERTS(operation, id)                                      \
  HRESULT CQORBRTDSimulatorErrorReporter::operation(const std::string& extra) {          \
    return ReportErrorWithText(id, extra, {});                                           \
  }

// Each use defines one override with an empty insert list, so any detail must come in extra. The
// operation name has to match a declaration in the class, or the definition does not compile. The
// last five uses, from ReportErrorQueryNotSupported on, belong to the rows with success codes, so
// a caller that tests only FAILED would not notice those codes.
QORB_REPORT_WITHOUT_INSERTS(ReportAlreadyInitialized, kMsgAlreadyInitialized)
QORB_REPORT_WITHOUT_INSERTS(ReportBadlyFormedSelector, kMsgBadlyFormedSelector)
QORB_REPORT_WITHOUT_INSERTS(ReportCannotChangeSimulation, kMsgCannotChangeSimulation)
QORB_REPORT_WITHOUT_INSERTS(ReportCannotOpenFile, kMsgCannotOpenFile)
QORB_REPORT_WITHOUT_INSERTS(ReportUnrecoverableFailure, kMsgUnrecoverableFailure)
QORB_REPORT_WITHOUT_INSERTS(ReportChannelNameRequired, kMsgChannelNameRequired)
QORB_REPORT_WITHOUT_INSERTS(ReportFileNotFound, kMsgFileNotFound)
QORB_REPORT_WITHOUT_INSERTS(ReportIdQueryFailed, kMsgIdQueryFailed)
QORB_REPORT_WITHOUT_INSERTS(ReportInstrumentError, kMsgInstrumentError)
QORB_REPORT_WITHOUT_INSERTS(ReportInvalidFileFormat, kMsgInvalidFileFormat)
QORB_REPORT_WITHOUT_INSERTS(ReportInvalidPathName, kMsgInvalidPathName)
QORB_REPORT_WITHOUT_INSERTS(ReportMissingOptionName, kMsgMissingOptionName)
QORB_REPORT_WITHOUT_INSERTS(ReportMissingOptionValue, kMsgMissingOptionValue)
QORB_REPORT_WITHOUT_INSERTS(ReportNotInitialized, kMsgNotInitialized)
QORB_REPORT_WITHOUT_INSERTS(ReportOperationPending, kMsgOperationPending)
QORB_REPORT_WITHOUT_INSERTS(ReportOutOfMemory, kMsgOutOfMemory)
QORB_REPORT_WITHOUT_INSERTS(ReportFileReadError, kMsgFileReadError)
QORB_REPORT_WITHOUT_INSERTS(ReportResetFailed, kMsgResetFailed)
QORB_REPORT_WITHOUT_INSERTS(ReportUnknownResource, kMsgUnknownResource)
QORB_REPORT_WITHOUT_INSERTS(ReportStatusNotAvailable, kMsgStatusNotAvailable)
QORB_REPORT_WITHOUT_INSERTS(ReportTooManyOpenFiles, kMsgTooManyOpenFiles)
QORB_REPORT_WITHOUT_INSERTS(ReportUnexpectedResponse, kMsgUnexpectedResponse)
QORB_REPORT_WITHOUT_INSERTS(ReportUnknownChannelName, kMsgUnknownChannelName)
QORB_REPORT_WITHOUT_INSERTS(ReportUnknownNameInSelector, kMsgUnknownNameInSelector)
QORB_REPORT_WITHOUT_INSERTS(ReportUnknownPhysicalName, kMsgUnknownPhysicalName)
QORB_REPORT_WITHOUT_INSERTS(ReportFileWriteError, kMsgFileWriteError)
QORB_REPORT_WITHOUT_INSERTS(ReportErrorQueryNotSupported, kMsgErrorQueryNotSupported)
QORB_REPORT_WITHOUT_INSERTS(ReportIdQueryNotSupported, kMsgIdQueryNotSupported)
QORB_REPORT_WITHOUT_INSERTS(ReportResetNotSupported, kMsgResetNotSupported)
QORB_REPORT_WITHOUT_INSERTS(ReportRevisionQueryNotSupported, kMsgRevisionQueryNotSupported)
QORB_REPORT_WITHOUT_INSERTS(ReportSelfTestNotSupported, kMsgSelfTestNotSupported)

#undef QORB_REPORT_WITHOUT_INSERTS
