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

// --- Model queries and enumeration texts -------------------------------------------------

bool CNode::IsModelSupported() const { return IsModelSupportedImpl(); }
bool CNode::IsModelSupportedImpl() const { return IsInitialized(); }
bool CNode::IsCurrentModelInFamily(const std::string& family) const { return IsCurrentModelInFamilyImpl(family); }
bool CNode::IsCurrentModelInFamilyImpl(const std::string&) const { return false; }
bool CNode::IsCurrentModel(const std::string& model) const { return IsCurrentModelImpl(model); }
bool CNode::IsCurrentModelImpl(const std::string& model) const {
  return IsInitialized() && GetInstrumentModel() == model;
}
bool CNode::IsModelInFamily(const std::string& model, const std::string& family) const {
  return IsModelInFamilyImpl(model, family);
}
bool CNode::IsModelInFamilyImpl(const std::string&, const std::string&) const { return false; }
HRESULT CDriver::FormatEnumValue(const std::string&, std::int32_t, std::string*) { return E_NOTIMPL; }
HRESULT CDriver::ParseEnumValue(const std::string&, const std::string&, std::int32_t*) { return E_NOTIMPL; }
HRESULT CDriver::GetEnumCommandLength(const std::string&, std::int32_t*) { return E_NOTIMPL; }

// --- Message-based I/O: the I/O object is fetched first, then the call is logged --------

namespace {

HRESULT Fetch(CNode& node) {
  IInstrumentIO* io = nullptr;
  return node.GetIO(&io);
}

HRESULT Logged(CNode& node, const std::string& entry) {
  const HRESULT hr = Fetch(node);
  if (SUCCEEDED(hr)) Io().calls.push_back(entry);
  return hr;
}

}  // namespace

HRESULT CNode::IoOpen(const std::string& resource, IInstrErrorPoller*, IErrorReporter*, IEnumFormatter*) {
  const HRESULT hr = Logged(*this, "open " + resource);
  return FAILED(hr) ? hr : Io().openResult;
}
HRESULT CNode::IoClose() { return Logged(*this, "close"); }
HRESULT CNode::IoClear() { return Logged(*this, "clear"); }
HRESULT CNode::WriteText(const std::string& text, std::int32_t timeout) {
  return Logged(*this, "write " + text + " " + std::to_string(timeout));
}
HRESULT CNode::WriteQueryTextString(const std::string& text, std::int32_t timeout) {
  Io().statusChecksDuringQueries.push_back(GetQueryInstrumentStatusFlag());
  return Logged(*this, "query " + text + " " + std::to_string(timeout));
}
HRESULT CNode::ReadString(std::string* text, std::int32_t timeout) {
  const HRESULT hr = Logged(*this, "read " + std::to_string(timeout));
  if (FAILED(hr)) return hr;
  if (Io().replies.empty()) return Io().readFailure;
  *text = Io().replies.front();
  Io().replies.erase(Io().replies.begin());
  return S_OK;
}
