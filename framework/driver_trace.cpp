// The session's method trace set-up at Initialize: the base name, the listeners (released
// and made anew each time, so repeated Initialize calls do not pile them up) and, when the
// DriverSetup key Trace is on, the trace file.
#include "framework/driver.h"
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
  return hr;
}
