// Stand-ins, for this test program only, of the framework operations that the session
// configuration and the error reporting supply, so that the trace, model and I/O parts are
// tested alone. Defined in the program itself, they are the ones linked; each goes once its
// real part is in the framework library.
#include "framework/driver.h"

#define QORB_WEAK

QORB_WEAK HRESULT CDriver::LoadConfiguration(BSTR, BSTR) {
  currentFlags = InitOptionFlags();
  currentFlags.simulate = true;
  initialFlags = currentFlags;
  return S_OK;
}

QORB_WEAK HRESULT CNode::ReportError(DWORD messageId, const MessageInserts& inserts) {
  IErrorReporter* reporter = GetErrorReporter();
  return reporter ? reporter->ReportError(messageId, inserts) : E_UNEXPECTED;
}
QORB_WEAK HRESULT CNode::ReportErrorWithText(DWORD messageId, const std::string& extra,
                                             const MessageInserts& inserts) {
  IErrorReporter* reporter = GetErrorReporter();
  return reporter ? reporter->ReportErrorWithText(messageId, extra, inserts) : E_UNEXPECTED;
}
QORB_WEAK HRESULT CNode::ReportInvalidValue(const std::string&, const std::string&, std::uint8_t) { return E_FAIL; }
QORB_WEAK HRESULT CNode::ReportInvalidValue(const std::string&, const std::string&, std::int16_t) { return E_FAIL; }
QORB_WEAK HRESULT CNode::ReportInvalidValue(const std::string&, const std::string&, std::int32_t) { return E_FAIL; }
QORB_WEAK HRESULT CNode::ReportInvalidValue(const std::string&, const std::string&, float) { return E_FAIL; }
QORB_WEAK HRESULT CNode::ReportInvalidValue(const std::string&, const std::string&, double) { return E_FAIL; }
QORB_WEAK HRESULT CNode::ReportInvalidValue(const std::string&, const std::string&, const char*) { return E_FAIL; }
QORB_WEAK HRESULT CNode::ReportInvalidValue(const std::string&, const std::string&, const wchar_t*) { return E_FAIL; }
QORB_WEAK HRESULT CNode::ReportErrorInfoAsIOError() { return E_FAIL; }
QORB_WEAK HRESULT CNode::ReportErrorInfoAsIOTimeout() { return E_FAIL; }
