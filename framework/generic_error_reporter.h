// CErrorReporter: the generic half of a session's error reporter. It formats a message of
// the message table held by the module that contains this code (the driver DLL, or a
// program that links the framework and the compiled resources), makes the calling
// thread's COM error information and returns the HRESULT of the report. The per-message
// operations and the table of HRESULTs and help contexts belong to the driver's reporter.
//
// The reporter keeps no state between calls: it may be used from any thread, and the
// result of a report lives only in that thread's error information.
#pragma once

#include <windows.h>

#include <string>

#include "framework/call_context.h"
#include "framework/error_reporter.h"

class CErrorReporter : public IErrorReporter {
 public:
  // source: the driver class, whose registered ProgID names the source of each error.
  // callContexts: gives the COM method in progress (may be null). defaultIid: the
  // interface an error names when no method is in progress.
  CErrorReporter(const CLSID& source, ICallContextProvider* callContexts, const IID& defaultIid);

  HRESULT ReportHResult(HRESULT hr, const std::string& description) override;
  HRESULT ReportError(DWORD messageId, const MessageInserts& inserts) override;
  HRESULT ReportErrorWithText(DWORD messageId, const std::string& extra,
                              const MessageInserts& inserts) override;
  // On failure the internal-error description is already the thread's error information
  // and the result is DISP_E_EXCEPTION.
  HRESULT FormatErrorMessage(DWORD messageId, const MessageInserts& inserts,
                             std::string* text) override;

  // Makes the calling thread's error information: the interface, the ProgID of `source`
  // (none when the registry has none), help only for a nonzero context, the description
  // converted from the thread's ANSI code page. Returns hr, or DISP_E_EXCEPTION for 0.
  static HRESULT SetThreadErrorInfo(HRESULT hr, const CLSID& source, const IID& iid,
                                    const std::string& description, DWORD helpContext,
                                    const wchar_t* helpFile);
  // Takes the thread's pending error information and gives its description in the
  // thread's ANSI code page; empty when there is none.
  static std::string TakeErrorInfoDescription();

 protected:
  // The method name ("get_Cache") of the COM method in progress; empty when none.
  std::string CurrentMethod() const;
  // The interface of the COM method in progress; the default interface when none.
  const IID& CurrentInterface() const;
  const CLSID& Source() const { return source_; }

 private:
  HRESULT ReportFormatFailure(DWORD messageId, DWORD error);

  CLSID source_;
  ICallContextProvider* callContexts_;
  IID defaultIid_;
};
