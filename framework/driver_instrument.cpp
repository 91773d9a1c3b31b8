// The framework's defaults for an instrument driven by text commands through a
// message-based I/O object (GetIO). Each asks nothing of the instrument in simulation; a
// driver without such an object gets GetIO's failure from each of them.
#include "framework/com_out.h"
#include "framework/driver.h"
#include "framework/portable/instrument_replies.h"
#include "framework/report_with.h"

namespace {

// Resets, self-tests, identifies and polls the instrument with IEEE 488.2 common commands, and
// opens and closes its I/O session. Each command that expects an answer goes through
// QueryInstrumentText; the methods then turn the reply into the driver's identity fields, the
// caller's outputs or a status word. A self-test or error-queue reply that does not parse, and
// error bits in the status, leave through the error reporter as an HRESULT.
constexpr const char* kResetQuery = "*RST;*OPC?";
// Bits 2 to 5. A status of 32 (command error) masks to 32 and is reported; 1 (operation complete)
// or 128 (power on) masks to 0 and is not.
constexpr std::int32_t kEsrErrorBits = 0x3C;  // query, device, execution and command errors

// Switches status checks off for one query of the instrument's own status, so that the
// check does not itself ask again, and restores them whatever happens.
class QueryStatusOff {
 public:
  explicit QueryStatusOff(CDriver& driver)
      : driver_(driver), saved_(driver.GetQueryInstrumentStatusFlag()) {
    // The old value was saved in the initializer list, before this line, so a flag that was
    // already off stays off afterwards.
    driver_.SetQueryInstrumentStatusFlag(false);
  }
  QueryStatusOff(const QueryStatusOff&) = delete;
  QueryStatusOff& operator=(const QueryStatusOff&) = delete;
  ~QueryStatusOff() { driver_.SetQueryInstrumentStatusFlag(saved_); }

 private:
  CDriver& driver_;
  bool saved_;
};

}  // namespace

HRESULT CDriver::QueryInstrumentText(const std::string& command, std::int32_t timeout,
                                     std::string* reply) {
  const HRESULT hr = WriteQueryTextString(command, timeout);
  // After a failed write there is no reply to wait for, so the read is skipped. The timeout
  // applies to each half separately.
  return FAILED(hr) ? hr : ReadString(reply, timeout);
}

HRESULT CDriver::ClearStatus() {
  if (currentFlags.simulate) return S_OK;
  return WriteText("*CLS", kIoDefaultTimeout);
}

HRESULT CDriver::Disable() {
  if (currentFlags.simulate) return S_OK;
  std::string reply;
  // *OPC? is answered only once the reset has finished, so the read waits for it and the timeout
  // must cover the whole reset. The reply's text is not looked at.
  return QueryInstrumentText(kResetQuery, driverInfo.disableTimeout, &reply);
}

HRESULT CDriver::Reset() {
  HRESULT hr = S_OK;
  if (!currentFlags.simulate) {
    std::string reply;
    hr = QueryInstrumentText(kResetQuery, driverInfo.resetTimeout, &reply);
  }
  // Done even when the query failed: a reset that timed out may still have changed settings, so
  // cached values can no longer stand for the instrument's. hr still carries the failure.
  ResetTree();
  InvalidateCachedValues();
  return hr;
}

HRESULT CDriver::ResetWithDefaults() {
  const HRESULT hr = Reset();
  return FAILED(hr) ? hr : ApplyInitOptions();
}

// A failed self-test is not a failed call: a result of 3 sets *testResult to 3 and the message to
// "Selftest failed". An I/O failure leaves both outputs untouched. In simulation the result stays
// 0, which passes.
HRESULT CDriver::SelfTest(LONG* testResult, BSTR* testMessage) {
  if (testResult == nullptr) return ReportNullPointer("SelfTest", "TestResult");
  if (testMessage == nullptr) return ReportNullPointer("SelfTest", "TestMessage");
  std::int32_t result = 0;
  if (!currentFlags.simulate) {
    std::string reply;
    const HRESULT hr = QueryInstrumentText("*TST?", driverInfo.selfTestTimeout, &reply);
    if (FAILED(hr)) return hr;
    if (!ParseLeadingInt(reply, &result)) {
      return ReportWith(GetErrorReporter(),
                        [](IErrorReporter& r) { return r.ReportUnexpectedResponse(""); });
    }
  }
  *testResult = result;
  return CopyToBstr(result == 0 ? "Selftest passed" : "Selftest failed", testMessage);
}

HRESULT CDriver::ErrorQuery(LONG* errorCode, BSTR* errorMessage) {
  if (errorCode == nullptr) return ReportNullPointer("ErrorQuery", "ErrorCode");
  if (errorMessage == nullptr) return ReportNullPointer("ErrorQuery", "ErrorMessage");
  *errorCode = 0;
  *errorMessage = nullptr;
  if (currentFlags.simulate) return CopyToBstr("No error.", errorMessage);

  std::string reply;
  HRESULT hr;
  {
    QueryStatusOff statusOff(*this);
    hr = QueryInstrumentText(":SYST:ERR?", kIoDefaultTimeout, &reply);
  }
  std::int32_t code = 0;
  std::string message;
  // A failed query and an unreadable reply end in the same message; the outputs then keep the 0
  // and null set above.
  if (FAILED(hr) || !ParseErrorQueryReply(reply, &code, &message)) {
    return ReportWith(GetErrorReporter(),
                      [](IErrorReporter& r) { return r.ReportUnexpectedResponse(""); });
  }
  *errorCode = code;
  return CopyToBstr(message, errorMessage);
}

// The identity fields change only after a successful query. In simulation they stay as they are,
// so a model given by the DriverSetup key "model" survives; a live instrument's reply replaces it.
HRESULT CDriver::QueryIdentity() {
  if (currentFlags.simulate) return S_OK;
  std::string reply;
  const HRESULT hr = QueryInstrumentText("*IDN?", kIoDefaultTimeout, &reply);
  if (FAILED(hr)) return hr;
  const InstrumentIdentity identity = SplitIdentityReply(reply);
  instrumentManufacturer = identity.manufacturer;
  instrumentModel = identity.model;
  serialNumber = identity.serialNumber;
  firmwareRevision = identity.firmwareRevision;
  identityText = reply;
  return S_OK;
}

HRESULT CDriver::OpenIO() {
  if (currentFlags.simulate) return S_OK;
  const HRESULT hr = IoOpen(ioResourceDescriptor, this, GetErrorReporter(), this);
  if (hr != static_cast<HRESULT>(0x80047060)) return hr;  // unknown resource
  const std::string extra = "Resource descriptor = " + ioResourceDescriptor + ".";
  return ReportWith(GetErrorReporter(),
                    [&extra](IErrorReporter& r) { return r.ReportUnknownResource(extra); });
}

HRESULT CDriver::CloseIO() {
  if (currentFlags.simulate) return S_OK;
  return IoClose();
}

HRESULT CDriver::PollInstrumentError() {
  if (!currentFlags.queryInstrumentStatus) return S_OK;
  std::string reply;
  HRESULT hr;
  {
    QueryStatusOff statusOff(*this);
    hr = QueryInstrumentText("*ESR?", kIoDefaultTimeout, &reply);
    // Clears the I/O after a failed query, so that a late reply is not taken for the answer to the
    // next one. The result is ignored because the failure is reported below anyway.
    if (FAILED(hr)) IoClear();
  }
  std::int32_t status = 0;
  if (SUCCEEDED(hr)) ParseLeadingInt(reply, &status);
  if (FAILED(hr) || (status & kEsrErrorBits) != 0) {
    return ReportWith(GetErrorReporter(),
                      [](IErrorReporter& r) { return r.ReportInstrumentError(""); });
  }
  return S_OK;
}
