// Initialize and Close: the session's life cycle in the order the hooks expect.
#include "framework/driver.h"

#include "ivi_driver_typelib.h"

#include "framework/report_with.h"
#include "framework/trace_writer.h"

HRESULT CDriver::Initialize(BSTR resourceName, VARIANT_BOOL idQuery, VARIANT_BOOL reset,
                            BSTR optionString) {
  if (resourceName == nullptr) {
    return ReportInvalidValue("Initialize", "ResourceName", std::int32_t{0});
  }
  if (initialized) {
    return ReportWith(GetErrorReporter(),
                      [](IErrorReporter& r) { return r.ReportAlreadyInitialized(""); });
  }
  initIdQuery = idQuery != VARIANT_FALSE;
  initReset = reset != VARIANT_FALSE;

  HRESULT hr = LoadConfiguration(resourceName, optionString);
  if (FAILED(hr)) return hr;
  if (currentFlags.interchangeCheck && !driverInfo.interchangeCheckSupported) {
    return ReportWith(GetErrorReporter(), [](IErrorReporter& r) {
      return r.ReportUnknownOptionValue("True", "Interchange checking is not supported by the driver.");
    });
  }
  hr = StartTrace();
  if (FAILED(hr)) return hr;
  hr = OpenIO();
  if (FAILED(hr)) {
    CloseTraceAfterFailure();
    return hr;
  }
  initialized = true;
  try {
    hr = RunInitializedSteps();
  } catch (...) {
    // Something thrown on the way (memory exhausted) is reported by the caller's COM
    // boundary; nothing may stay open behind it.
    UndoFailedInitialize();
    throw;
  }
  if (FAILED(hr)) UndoFailedInitialize();
  return hr;
}

// The steps that need an open session; the first failure ends them.
HRESULT CDriver::RunInitializedSteps() {
  HRESULT hr = S_OK;
  if (GetQueryInstrumentStatusFlag()) {
    hr = ClearStatus();
    if (FAILED(hr)) return hr;
  }
  hr = QueryIdentity();
  if (FAILED(hr)) return hr;
  if (initIdQuery && !IsModelSupported()) {
    const std::string extra = "Unrecognized model: " + instrumentModel + ".";
    return ReportWith(GetErrorReporter(),
                      [&extra](IErrorReporter& r) { return r.ReportIdQueryFailed(extra); });
  }
  hr = BuildNodeTree();
  if (FAILED(hr) || !initReset) return hr;

  // The complete COM Reset runs, with its own lock, call context and trace record.
  ComPtr<IIviDriverUtility> utility;
  hr = QueryInterface(__uuidof(IIviDriverUtility), utility.OutVoid());
  if (SUCCEEDED(hr)) hr = utility->Reset();
  if (FAILED(hr)) {
    return ReportWith(GetErrorReporter(), [](IErrorReporter& r) { return r.ReportResetFailed(""); });
  }
  return hr;
}

// Nothing stays attached after a failed Initialize: the tree built so far goes (its
// instances would otherwise keep the driver object alive), the session is closed, and an
// open trace file is closed once the failing call's own record is complete.
void CDriver::UndoFailedInitialize() {
  CloseIO();  // the step's own failure is what the caller gets
  initialized = false;
  ReleaseOwnTree();
  CloseTraceAfterFailure();
}

void CDriver::CloseTraceAfterFailure() {
  if (traceWriter->GetState() != CTraceWriter::kTraceNotOpen) traceWriter->SetClosePending(true);
}

HRESULT CDriver::Close() {
  if (!initialized) {
    return ReportWith(GetErrorReporter(), [](IErrorReporter& r) { return r.ReportNotInitialized(""); });
  }
  // The trace file closes when this call's own record is complete.
  traceWriter->SetClosePending(true);
  CloseIO();  // the session is closed whatever the I/O layer says
  ClearCacheEntries();
  initialized = false;
  HRESULT hr = S_OK;
  try {
    hr = CloseNodeTree(*this);
    if (SUCCEEDED(hr)) hr = OnClose();
  } catch (...) {
    ReleaseOwnTree();
    throw;
  }
  // The tree is released whatever the hooks reported, so no channel keeps the driver.
  ReleaseOwnTree();
  return hr;
}
