// An error reporter that records every report as (message id, inserts, extra text) and
// answers with the HRESULT of the id, so tests can check which message a path reports.
// "Current method" reports take the method of the call context in progress.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "framework/call_context.h"
#include "framework/error_reporter.h"

// Holds its own copies of the strings, so a record stays readable after the arguments of the
// reporting call are gone.
struct ReportRecord {
  // Has no default initializer: write `ReportRecord{}` to get id 0, because a plain local
  // `ReportRecord r;` leaves the id indeterminate.
  DWORD id;
  MessageInserts inserts;
  std::string extra;
};

// TestDriver owns one by value and hands out its address from GetErrorReporter, so the reporter
// lives exactly as long as its driver. The mutex member makes the class non-copyable; share it by
// pointer or reference.
class RecordingReporter final : public IErrorReporter {
 public:
  // Must do no more than store the pointer: TestDriver passes `this` from its own initializer
  // list, when the driver is still under construction and not ready for virtual calls. The
  // provider has to outlive the reporter.
  explicit RecordingReporter(ICallContextProvider* contexts) : contexts_(contexts) {}

  // HRESULT of a message id (0x8000FFFF for an unknown id).
  static HRESULT ResultOf(DWORD id);

  // Returns a snapshot by value. A test can walk it while other threads go on reporting, but
  // reports made after the call do not appear in it.
  std::vector<ReportRecord> Records() const;
  // By value as well, so the result is unaffected by a later Clear or further reports.
  ReportRecord Last() const;  // an empty record (id 0) when there is none
  void Clear();

  // Takes a finished HRESULT where ReportError takes a message id. Both are 32-bit integers that
  // convert into each other silently, so the compiler will not notice a mix-up.
  HRESULT ReportHResult(HRESULT hr, const std::string& description) override;
  HRESULT ReportError(DWORD messageId, const MessageInserts& inserts) override;
  HRESULT ReportErrorWithText(DWORD messageId, const std::string& extra,
                              const MessageInserts& inserts) override;
  HRESULT ReportIOError(const std::string& extra) override;
  HRESULT ReportIOTimeout(const std::string& extra) override;
  HRESULT ReportModelNotSupported(const std::string& feature, const std::string& extra) override;
  // Method and extra text are both strings and swap without a compile error; the method comes
  // first. The _CurrentMethod form drops that first argument.
  HRESULT ReportMethodNotSupported(const std::string& method, const std::string& extra) override;
  HRESULT ReportMethodNotSupported_CurrentMethod(const std::string& extra) override;
  HRESULT ReportPropertyNotSupported(const std::string& property, const std::string& extra) override;
  HRESULT ReportPropertyNotSupported_CurrentMethod(const std::string& extra) override;
  // The type of the value selects the overload, and only the integer and double forms take a
  // format. An integer passed without one lands here: value 5 with four arguments converts to bool
  // and arrives as true.
  HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter, bool value,
                             const std::string& extra) override;
  // Where std::int32_t is int, as on Windows, a LONG value matches this overload and the double
  // one equally well and the call is ambiguous; cast it to std::int32_t first.
  HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter,
                             std::int32_t value, const char* format, const std::string& extra) override;
  HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter, double value,
                             const char* format, const std::string& extra) override;
  // Needed beside the std::string overload: a string literal converts to bool by a built-in
  // conversion, which C++ prefers to constructing a std::string, so without this form "abc" would
  // be taken as the value true.
  HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter,
                             const char* value, const std::string& extra) override;
  // Keeps wide strings away from the bool overload for the same reason; a const wchar_t* has no
  // conversion to std::string at all.
  HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter,
                             const wchar_t* value, const std::string& extra) override;
  HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter,
                             const std::string& value, const std::string& extra) override;
  // This group follows the overload rules of ReportInvalidValue, with the method taken from the
  // context provider. In TestDriver that context is pushed by CallScope, so these reports belong
  // inside a shimmed call.
  HRESULT ReportInvalidValue_CurrentMethod(const std::string& parameter, bool value,
                                           const std::string& extra) override;
  HRESULT ReportInvalidValue_CurrentMethod(const std::string& parameter, std::int32_t value,
                                           const char* format, const std::string& extra) override;
  HRESULT ReportInvalidValue_CurrentMethod(const std::string& parameter, double value,
                                           const char* format, const std::string& extra) override;
  HRESULT ReportInvalidValue_CurrentMethod(const std::string& parameter, const char* value,
                                           const std::string& extra) override;
  HRESULT ReportInvalidValue_CurrentMethod(const std::string& parameter, const wchar_t* value,
                                           const std::string& extra) override;
  HRESULT ReportInvalidValue_CurrentMethod(const std::string& parameter, const std::string& value,
                                           const std::string& extra) override;
  HRESULT ReportAlreadyInitialized(const std::string& extra) override;
  HRESULT ReportUnknownOptionName(const std::string& name, const std::string& extra) override;
  HRESULT ReportUnknownOptionValue(const std::string& value, const std::string& extra) override;
  HRESULT ReportBadlyFormedSelector(const std::string& extra) override;
  HRESULT ReportCannotChangeSimulation(const std::string& extra) override;
  HRESULT ReportCannotOpenFile(const std::string& extra) override;
  HRESULT ReportUnrecoverableFailure(const std::string& extra) override;
  HRESULT ReportChannelNameRequired(const std::string& extra) override;
  HRESULT ReportFileNotFound(const std::string& extra) override;
  HRESULT ReportIdQueryFailed(const std::string& extra) override;
  HRESULT ReportInstrumentError(const std::string& extra) override;
  HRESULT ReportInvalidFileFormat(const std::string& extra) override;
  HRESULT ReportInvalidSelectorLevels(const std::string& repCapName, const std::string& extra) override;
  HRESULT ReportInvalidPathName(const std::string& extra) override;
  // The range comes before the capability name, while ReportInvalidSelectorLevels starts with the
  // capability name. All arguments are strings, so only the order tells them apart.
  HRESULT ReportInvalidSelectorRange(const std::string& range, const std::string& repCapName,
                                     const std::string& extra) override;
  HRESULT ReportMissingOptionName(const std::string& extra) override;
  HRESULT ReportMissingOptionValue(const std::string& extra) override;
  HRESULT ReportNotInitialized(const std::string& extra) override;
  HRESULT ReportNullPointer_CurrentMethod(const std::string& parameter, const std::string& extra) override;
  // Order is method, parameter, extra; the _CurrentMethod form starts at the parameter. Calling
  // one with the arguments of the other still compiles if the number of strings happens to match.
  HRESULT ReportNullPointer(const std::string& method, const std::string& parameter,
                            const std::string& extra) override;
  HRESULT ReportOperationPending(const std::string& extra) override;
  HRESULT ReportOutOfMemory(const std::string& extra) override;
  HRESULT ReportFileReadError(const std::string& extra) override;
  HRESULT ReportResetFailed(const std::string& extra) override;
  HRESULT ReportUnknownResource(const std::string& extra) override;
  HRESULT ReportStatusNotAvailable(const std::string& extra) override;
  HRESULT ReportTooManyOpenFiles(const std::string& extra) override;
  HRESULT ReportUnexpectedResponse(const std::string& extra) override;
  HRESULT ReportUnknownChannelName(const std::string& extra) override;
  HRESULT ReportUnknownNameInSelector(const std::string& extra) override;
  HRESULT ReportUnknownPhysicalName(const std::string& extra) override;
  HRESULT ReportValueNotSupported_CurrentMethod(const std::string& value, const std::string& parameter,
                                                const std::string& extra) override;
  // Runs value, parameter, method: the reverse of ReportInvalidValue, which starts with the
  // method. Four strings in the wrong order compile and only show up as wrong inserts.
  HRESULT ReportValueNotSupported(const std::string& value, const std::string& parameter,
                                  const std::string& method, const std::string& extra) override;
  HRESULT ReportFileWriteError(const std::string& extra) override;
  HRESULT ReportErrorQueryNotSupported(const std::string& extra) override;
  HRESULT ReportIdQueryNotSupported(const std::string& extra) override;
  HRESULT ReportResetNotSupported(const std::string& extra) override;
  HRESULT ReportRevisionQueryNotSupported(const std::string& extra) override;
  HRESULT ReportSelfTestNotSupported(const std::string& extra) override;
  HRESULT FormatErrorMessage(DWORD messageId, const MessageInserts& inserts, std::string* text) override;
  // Takes text that is already composed, where ReportError takes the inserts still to be merged
  // into a message.
  HRESULT SetErrorFromMessage(DWORD messageId, const std::string& text) override;

 private:
  // Returning an HRESULT lets a reporting method end in `return Record(...)`. The inserts come by
  // value so that a temporary list can be moved into the stored record.
  HRESULT Record(DWORD id, MessageInserts inserts, const std::string& extra);
  std::string CurrentMethod() const;

  // Not owned. In TestDriver it points back at the object that contains this reporter.
  ICallContextProvider* contexts_;
  // Mutable so that the const readers, Records and Last, can lock it too. It is not recursive:
  // code that holds it must not call another method that locks it.
  mutable std::mutex mutex_;  // reports may come from several threads
  // Guarded by mutex_, which is why readers get copies; a reference handed out would be used after
  // the lock is gone.
  std::vector<ReportRecord> records_;
};
