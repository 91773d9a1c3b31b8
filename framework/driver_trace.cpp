// The session's method trace set-up at Initialize: the base name, the listeners (released
// and made anew each time, so repeated Initialize calls do not pile them up) and, when the
// DriverSetup key Trace is on, the trace file.
#include "framework/driver.h"

#include <cstdio>

#include "framework/trace_writer.h"
#include "platform/com_support/com_bstr.h"

HRESULT CDriver::StartTrace() {
  CTraceWriter* writer = GetTraceWriter();
  if (writer == nullptr) return E_UNEXPECTED;
  ComBstr identifier;
  HRESULT hr = get_Identifier(identifier.Out());
  if (FAILED(hr)) return hr;
  writer->SetBaseName(identifier.ToNarrow(CP_ACP));
  hr = writer->AddCategoryListeners();
  if (FAILED(hr)) return hr;
  if (!writer->GetTrace()) return S_OK;
  hr = writer->Open();
  if (hr == CTraceWriter::kPathTooLong) {
    // Refused whole rather than cut: a cut path would name another file.
    IErrorReporter* reporter = GetErrorReporter();
    const std::wstring path = writer->GetTraceFileName();
    const std::string extra = "The trace file path is longer than " + std::to_string(MAX_PATH - 1) +
                              " characters: " + WideToNarrow(path.c_str(), path.size(), CP_ACP);
    return reporter ? reporter->ReportInvalidPathName(extra) : hr;
  }
  if (FAILED(hr) && hr != E_UNEXPECTED) {
    // The system's error stays the result; the caller is also told which file it was, as
    // a C caller has nothing but this text to go by.
    IErrorReporter* reporter = GetErrorReporter();
    const std::wstring path = writer->GetTraceFileName();
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    if (reporter) {
      reporter->ReportHResult(hr, "The trace file cannot be created (" + std::string(code) +
                                      "): " + WideToNarrow(path.c_str(), path.size(), CP_ACP));
    }
  }
  return hr;
}
