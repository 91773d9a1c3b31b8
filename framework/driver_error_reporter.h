// CQORBRTDSimulatorErrorReporter: the driver's error reporter, one per driver object. Each
// per-message operation reports its message id of the driver's message table with its
// inserts and the caller's extra text; SetErrorFromMessage gives each id its HRESULT and
// help context. Errors name the driver class's ProgID as their source and the interface
// of the COM method in progress (IQORBRTDSimulator when none is in progress).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "framework/generic_error_reporter.h"

class CQORBRTDSimulatorErrorReporter final : public CErrorReporter {
 public:
  // callContexts: the session's driver object (may be null: every error then names the
  // default interface and an empty current method).
  explicit CQORBRTDSimulatorErrorReporter(ICallContextProvider* callContexts);

  // Message 0x0C for an object that has no session to report through (a channel object
  // detached from its driver): the error names `iid` and the driver's ProgID.
  static HRESULT ReportNotInitializedWithoutSession(const IID& iid);

  // The HRESULT and help context of a message id: 0x8000FFFF and 0 for an unknown id.
  static HRESULT HResultOfMessage(DWORD messageId);
  static DWORD HelpContextOfMessage(DWORD messageId);

  HRESULT ReportIOError(const std::string& extra) override;
  HRESULT ReportIOTimeout(const std::string& extra) override;
  HRESULT ReportModelNotSupported(const std::string& feature, const std::string& extra) override;
  HRESULT ReportMethodNotSupported(const std::string& method, const std::string& extra) override;
  HRESULT ReportMethodNotSupported_CurrentMethod(const std::string& extra) override;
  HRESULT ReportPropertyNotSupported(const std::string& property, const std::string& extra) override;
  HRESULT ReportPropertyNotSupported_CurrentMethod(const std::string& extra) override;
  HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter, bool value,
                             const std::string& extra) override;
  HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter,
                             std::int32_t value, const char* format, const std::string& extra) override;
  HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter, double value,
                             const char* format, const std::string& extra) override;
  HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter,
                             const char* value, const std::string& extra) override;
  HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter,
                             const wchar_t* value, const std::string& extra) override;
  HRESULT ReportInvalidValue(const std::string& method, const std::string& parameter,
                             const std::string& value, const std::string& extra) override;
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
  HRESULT ReportInvalidSelectorRange(const std::string& range, const std::string& repCapName,
                                     const std::string& extra) override;
  HRESULT ReportMissingOptionName(const std::string& extra) override;
  HRESULT ReportMissingOptionValue(const std::string& extra) override;
  HRESULT ReportNotInitialized(const std::string& extra) override;
  HRESULT ReportNullPointer_CurrentMethod(const std::string& parameter, const std::string& extra) override;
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
  HRESULT ReportValueNotSupported(const std::string& value, const std::string& parameter,
                                  const std::string& method, const std::string& extra) override;
  HRESULT ReportFileWriteError(const std::string& extra) override;
  HRESULT ReportErrorQueryNotSupported(const std::string& extra) override;
  HRESULT ReportIdQueryNotSupported(const std::string& extra) override;
  HRESULT ReportResetNotSupported(const std::string& extra) override;
  HRESULT ReportRevisionQueryNotSupported(const std::string& extra) override;
  HRESULT ReportSelfTestNotSupported(const std::string& extra) override;
  HRESULT SetErrorFromMessage(DWORD messageId, const std::string& text) override;

  // Message 0x30: a whole text of the caller's (library error texts).
  HRESULT ReportDriverMessage(const std::string& text, const std::string& extra);
  // Message 0x31: a wrapped driver's status.
  HRESULT ReportWrappedDriverError(const std::string& statusText, const std::string& extra);
};
