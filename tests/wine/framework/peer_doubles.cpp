// Small stand-ins for the framework operations that other parts of the framework supply
// (configuration, trace start, reporting helpers, model queries, enumeration texts and
// message-based I/O), so that the node tree and the driver object are tested alone.
// Each stand-in does only what these tests need; each goes once its real part is built.
#include <cstring>

#include "framework/driver.h"
#include "framework/trace_writer.h"
#include "peer_doubles.h"
#include "platform/com_support/com_strings.h"

IoLog& Io() {
  static IoLog log;
  return log;
}

TraceLog& Trace() {
  static TraceLog log;
  return log;
}

// --- Configuration: flags from "name=value" pairs, the rest after "DriverSetup=" --------

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return std::string();
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

}  // namespace

HRESULT CDriver::LoadConfiguration(BSTR resourceName, BSTR optionStringIn) {
  optionString = BstrToNarrow(optionStringIn, CP_THREAD_ACP);
  ioResourceDescriptor = BstrToNarrow(resourceName, CP_THREAD_ACP);
  logicalName.clear();
  initOptions.clear();
  driverSetupOptions.clear();
  virtualToPhysical.clear();
  physicalToVirtual.clear();
  currentFlags = InitOptionFlags();

  std::string options = optionString;
  const std::size_t setup = Lower(options).find("driversetup=");
  if (setup != std::string::npos) {
    driverSetup = options.substr(setup + std::strlen("driversetup="));
    options = options.substr(0, setup);
  }
  struct Name {
    const char* name;
    bool InitOptionFlags::*flag;
  };
  static const Name names[] = {{"cache", &InitOptionFlags::cache},
                               {"interchangecheck", &InitOptionFlags::interchangeCheck},
                               {"queryinstrstatus", &InitOptionFlags::queryInstrumentStatus},
                               {"rangecheck", &InitOptionFlags::rangeCheck},
                               {"recordcoercions", &InitOptionFlags::recordCoercions},
                               {"simulate", &InitOptionFlags::simulate}};
  std::size_t begin = 0;
  while (begin < options.size()) {
    std::size_t end = options.find(',', begin);
    if (end == std::string::npos) end = options.size();
    const std::string pair = options.substr(begin, end - begin);
    begin = end + 1;
    const std::size_t equals = pair.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = Lower(Trim(pair.substr(0, equals)));
    const std::string value = Lower(Trim(pair.substr(equals + 1)));
    initOptions[name] = value;
    for (const Name& n : names) {
      if (name == n.name) currentFlags.*n.flag = value == "true" || value == "1";
    }
  }
  if (currentFlags.simulate && instrumentModel.empty()) instrumentModel = driverInfo.defaultModel;
  initialFlags = currentFlags;
  return S_OK;
}

// --- Method trace ----------------------------------------------------------------------

// Marks the trace open without a file: what Initialize does about an open trace is
// decided by the writer's state alone.
HRESULT CDriver::StartTrace() {
  Trace().starts++;
  if (Trace().openFile) GetTraceWriter()->SetState(CTraceWriter::kTraceOpen);
  return Trace().startResult;
}

// --- Reporting helpers -------------------------------------------------------------------

HRESULT CNode::ReportError(DWORD messageId, const MessageInserts& inserts) {
  IErrorReporter* reporter = GetErrorReporter();
  return reporter ? reporter->ReportError(messageId, inserts) : E_UNEXPECTED;
}
HRESULT CNode::ReportErrorWithText(DWORD messageId, const std::string& extra, const MessageInserts& inserts) {
  IErrorReporter* reporter = GetErrorReporter();
  return reporter ? reporter->ReportErrorWithText(messageId, extra, inserts) : E_UNEXPECTED;
}
HRESULT CNode::ReportInvalidValue(const std::string& method, const std::string& parameter, std::int32_t value) {
  IErrorReporter* reporter = GetErrorReporter();
  return reporter ? reporter->ReportInvalidValue(method, parameter, value, "%d", "") : E_UNEXPECTED;
}
HRESULT CNode::ReportInvalidValue(const std::string& m, const std::string& p, std::uint8_t v) {
  return ReportInvalidValue(m, p, static_cast<std::int32_t>(v));
}
HRESULT CNode::ReportInvalidValue(const std::string& m, const std::string& p, std::int16_t v) {
  return ReportInvalidValue(m, p, static_cast<std::int32_t>(v));
}
HRESULT CNode::ReportInvalidValue(const std::string&, const std::string&, float) { return E_NOTIMPL; }
HRESULT CNode::ReportInvalidValue(const std::string&, const std::string&, double) { return E_NOTIMPL; }
HRESULT CNode::ReportInvalidValue(const std::string&, const std::string&, const char*) { return E_NOTIMPL; }
HRESULT CNode::ReportInvalidValue(const std::string&, const std::string&, const wchar_t*) { return E_NOTIMPL; }
HRESULT CNode::ReportErrorInfoAsIOError() { return E_NOTIMPL; }
HRESULT CNode::ReportErrorInfoAsIOTimeout() { return E_NOTIMPL; }

// --- Message-based I/O: an I/O object that logs each call ------------------------------

namespace {

// Only what the driver's message-based defaults ask of an I/O object is logged; the rest
// of the interface is never reached from these tests.
class LoggingIo : public IInstrumentIO {
 public:
  CNode* node = nullptr;

  HRESULT Open(const std::string& resource, IInstrErrorPoller*, IErrorReporter*, IEnumFormatter*) override {
    Io().calls.push_back("open " + resource);
    return Io().openResult;
  }
  HRESULT Close() override { return Log("close"); }
  HRESULT Clear() override { return Log("clear"); }
  HRESULT WriteText(IoForm form, const std::string& text, bool, std::int32_t timeout) override {
    if (form == IoForm::kQuery) {
      Io().statusChecksDuringQueries.push_back(node && node->GetQueryInstrumentStatusFlag());
      return Log("query " + text + " " + std::to_string(timeout));
    }
    return Log("write " + text + " " + std::to_string(timeout));
  }
  HRESULT ReadText(std::string* text, std::int32_t timeout) override {
    Log("read " + std::to_string(timeout));
    if (Io().replies.empty()) return Io().readFailure;
    *text = Io().replies.front();
    Io().replies.erase(Io().replies.begin());
    return S_OK;
  }

  HRESULT FormattedWrite(IoForm, const std::string&, const IoArgumentList&, std::int32_t) override { return E_NOTIMPL; }
  HRESULT FormattedRead(const std::string&, const IoArgumentList&, std::int32_t) override { return E_NOTIMPL; }
  HRESULT Flush(bool, std::int32_t) override { return E_NOTIMPL; }
  HRESULT FlushBuffers(std::int32_t, std::int32_t) override { return E_NOTIMPL; }
  HRESULT ReadResponse(VARIANT*, std::int32_t) override { return E_NOTIMPL; }
  HRESULT ReadStatusByte(std::int16_t*) override { return E_NOTIMPL; }
  HRESULT SetInteger(std::int32_t) override { return E_NOTIMPL; }
  HRESULT GetInteger(std::int32_t*) override { return E_NOTIMPL; }
  HRESULT SetInteger2(std::int32_t) override { return E_NOTIMPL; }
  HRESULT GetTextSetting(std::string*) override { return E_NOTIMPL; }
  HRESULT SetTextSetting(const std::string&) override { return E_NOTIMPL; }
  HRESULT WriteNumber(std::uint8_t, bool, std::int32_t) override { return E_NOTIMPL; }
  HRESULT WriteNumber(std::int16_t, bool, std::int32_t) override { return E_NOTIMPL; }
  HRESULT WriteNumber(std::int32_t, bool, std::int32_t) override { return E_NOTIMPL; }
  HRESULT WriteNumber(float, bool, std::int32_t) override { return E_NOTIMPL; }
  HRESULT WriteNumber(double, bool, std::int32_t) override { return E_NOTIMPL; }
  HRESULT ReadNumber(std::uint8_t*, bool, std::int32_t) override { return E_NOTIMPL; }
  HRESULT ReadNumber(std::int16_t*, bool, std::int32_t) override { return E_NOTIMPL; }
  HRESULT ReadNumber(std::int32_t*, bool, std::int32_t) override { return E_NOTIMPL; }
  HRESULT ReadNumber(float*, bool, std::int32_t) override { return E_NOTIMPL; }
  HRESULT ReadNumber(double*, bool, std::int32_t) override { return E_NOTIMPL; }
  HRESULT QueryNumber(const std::string&, std::uint8_t*, bool, std::int32_t) override { return E_NOTIMPL; }
  HRESULT QueryNumber(const std::string&, std::int16_t*, bool, std::int32_t) override { return E_NOTIMPL; }
  HRESULT QueryNumber(const std::string&, std::int32_t*, bool, std::int32_t) override { return E_NOTIMPL; }
  HRESULT QueryNumber(const std::string&, float*, bool, std::int32_t) override { return E_NOTIMPL; }
  HRESULT QueryNumber(const std::string&, double*, bool, std::int32_t) override { return E_NOTIMPL; }
  HRESULT CountedText(const std::string&, const std::string&, std::int32_t, std::int32_t*, std::int32_t) override {
    return E_NOTIMPL;
  }
  HRESULT CountedTransferA(void*, std::int32_t, std::int32_t, bool, std::int32_t) override { return E_NOTIMPL; }
  HRESULT CountedTransferB(void*, std::int32_t, std::int32_t, bool, std::int32_t) override { return E_NOTIMPL; }
  HRESULT CountedTransferC(void*, std::int32_t, bool, std::int32_t) override { return E_NOTIMPL; }
  HRESULT CountedTransferC(void*, std::int32_t, std::int32_t, bool, std::int32_t) override { return E_NOTIMPL; }
  HRESULT WriteArrayA(SAFEARRAY*, bool, std::int32_t) override { return E_NOTIMPL; }
  HRESULT WriteArrayA(const double*, std::int32_t, bool, std::int32_t) override { return E_NOTIMPL; }
  HRESULT WriteArrayA(const std::int32_t*, std::int32_t, bool, std::int32_t) override { return E_NOTIMPL; }
  HRESULT WriteArrayA(const std::int16_t*, std::int32_t, bool, std::int32_t) override { return E_NOTIMPL; }
  HRESULT WriteArrayB(SAFEARRAY*, bool, std::int32_t) override { return E_NOTIMPL; }
  HRESULT WriteArrayB(const double*, std::int32_t, bool, std::int32_t) override { return E_NOTIMPL; }
  HRESULT WriteArrayB(const std::int32_t*, std::int32_t, bool, std::int32_t) override { return E_NOTIMPL; }
  HRESULT WriteArrayB(const std::int16_t*, std::int32_t, bool, std::int32_t) override { return E_NOTIMPL; }
  HRESULT WriteArrayB(const std::uint8_t*, std::int32_t, bool, std::int32_t) override { return E_NOTIMPL; }
  HRESULT ReadArrayA(std::int32_t, std::int32_t, void*) override { return E_NOTIMPL; }
  HRESULT ReadArrayA(std::int32_t, std::int32_t, std::int32_t, SAFEARRAY**) override { return E_NOTIMPL; }
  HRESULT ReadArrayA(double*, std::int32_t*, std::int32_t) override { return E_NOTIMPL; }
  HRESULT ReadArrayA(std::int32_t*, std::int32_t*, std::int32_t) override { return E_NOTIMPL; }
  HRESULT ReadArrayA(std::int16_t*, std::int32_t*, std::int32_t) override { return E_NOTIMPL; }
  HRESULT ReadArrayA(std::uint8_t*, std::int32_t*, std::int32_t) override { return E_NOTIMPL; }
  HRESULT ReadArrayB(std::int32_t, std::int32_t, void*) override { return E_NOTIMPL; }
  HRESULT ReadArrayB(std::int32_t, std::int32_t, std::int32_t, SAFEARRAY**) override { return E_NOTIMPL; }
  HRESULT ReadArrayB(double*, std::int32_t*, std::int32_t) override { return E_NOTIMPL; }
  HRESULT ReadArrayB(std::int32_t*, std::int32_t*, std::int32_t) override { return E_NOTIMPL; }
  HRESULT ReadArrayB(std::int16_t*, std::int32_t*, std::int32_t) override { return E_NOTIMPL; }

 private:
  static HRESULT Log(const std::string& entry) {
    Io().calls.push_back(entry);
    return S_OK;
  }
};

}  // namespace

IInstrumentIO* LoggingIoFor(CNode* node) {
  static LoggingIo io;
  io.node = node;
  return &io;
}
