// The two stand-ins these tests keep: the trace's start, which only marks the trace open
// (no file, no listeners), and a message-based I/O object that logs what the driver's
// defaults ask of it. Everything else is the framework itself. The program does not start
// COM, so the configuration never finds an IVI Configuration Store and works from the
// resource name and option string alone.
#include "framework/driver.h"
#include "framework/trace_writer.h"
#include "peer_doubles.h"

// One log for the whole program, built on the first call. What one test leaves in it stays for the
// next until Reset is called.
IoLog& Io() {
  static IoLog log;
  return log;
}

// Shared in the same way as Io(). Tests set openFile and startResult before the driver starts its
// trace and read starts afterwards.
TraceLog& Trace() {
  static TraceLog log;
  return log;
}

// --- Method trace ----------------------------------------------------------------------

// Marks the trace open without a file: what Initialize does about an open trace is
// decided by the writer's state alone.
HRESULT CDriver::StartTrace() {
  // Counted before anything else, so a start that returns a failure is counted as well.
  Trace().starts++;
  // The state and the result are set independently: with openFile true and startResult E_FAIL the
  // trace is marked open and the caller still gets the failure. With openFile false the writer's
  // state is left as it was.
  if (Trace().openFile) GetTraceWriter()->SetState(CTraceWriter::kTraceOpen);
  return Trace().startResult;
}

// --- Message-based I/O: an I/O object that logs each call ------------------------------

namespace {

// Only what the driver's message-based defaults ask of an I/O object is logged; the rest
// of the interface is never reached from these tests.
class LoggingIo : public IInstrumentIO {
 public:
  // Set by LoggingIoFor and not owned. It is used only to look up the status check flag when a
  // query is sent.
  CNode* node = nullptr;

  // The call is logged before the scripted result is returned, so an open that fails still appears
  // in the log. The poller, reporter and formatter are ignored.
  HRESULT Open(const std::string& resource, IInstrErrorPoller*, IErrorReporter*, IEnumFormatter*) override {
    Io().calls.push_back("open " + resource);
    return Io().openResult;
  }
  HRESULT Close() override { return Log("close"); }
  HRESULT Clear() override { return Log("clear"); }
  // A query only sends its text here; the answer is fetched by a separate ReadText. A form other
  // than kQuery is logged as a write. The timeout goes into the entry as given, so "*CLS" with -2
  // becomes "write *CLS -2".
  HRESULT WriteText(IoForm form, const std::string& text, bool, std::int32_t timeout) override {
    if (form == IoForm::kQuery) {
      // The flag is sampled at the moment of sending, which shows whether the driver had turned
      // its status checks off around the query even if it restores them later. There is one
      // element for each "query" entry, in the same order; without a node it is false.
      Io().statusChecksDuringQueries.push_back(node && node->GetQueryInstrumentStatusFlag());
      return Log("query " + text + " " + std::to_string(timeout));
    }
    return Log("write " + text + " " + std::to_string(timeout));
  }
  // Takes the next scripted reply. With replies "A" and "B", the first read gives "A", the second
  // "B", and the third returns readFailure.
  HRESULT ReadText(std::string* text, std::int32_t timeout) override {
    // Logged before the replies are checked, so a read that fails is in the log too. Log's own
    // S_OK is dropped because the result depends on the replies.
    Log("read " + std::to_string(timeout));
    // On failure the caller's text is left untouched.
    if (Io().replies.empty()) return Io().readFailure;
    *text = Io().replies.front();
    // Erased only after the copy, since front() refers into the vector.
    Io().replies.erase(Io().replies.begin());
    return S_OK;
  }

  // From here to the last ReadArrayB the methods only satisfy the interface. They log nothing and
  // write no output, so a driver default that started to use one would get E_NOTIMPL and leave no
  // entry in the calls.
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
  // Returns S_OK so that a method can log and succeed in a single return statement.
  static HRESULT Log(const std::string& entry) {
    Io().calls.push_back(entry);
    return S_OK;
  }
};

}  // namespace

// Every caller gets the same object, and each call points it at the latest node: after calls for
// two nodes, queries from both sample the second one's flag. The node must stay alive as long as
// queries are sent. The object is static, so callers must not delete it.
IInstrumentIO* LoggingIoFor(CNode* node) {
  static LoggingIo io;
  io.node = node;
  return &io;
}
