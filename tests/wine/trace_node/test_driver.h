// A driver object for the trace tests: the framework's CDriver with hooks that do nothing,
// no I/O object and a recording error reporter.
#pragma once

#include "framework/driver.h"
#include "tests/wine/trace_node/recording_reporter.h"

namespace trace_test {

// Lets the trace tests construct a driver without an instrument: opening, closing and initializing
// report success, GetIO hands back null with a failure code, and errors go to the embedded
// reporter. Construction fills in the identity and then sets up the node, and destruction releases
// it. The reference counts are constants, so the object lives as long as the scope that owns it,
// not until a last Release.
class TraceTestDriver : public CDriver {
 public:
  TraceTestDriver() {
    driverInfo.identifier = "QORBRTDSimulator";
    driverInfo.defaultModel = "qm3300_4251";
    // Runs in the constructor body, when reporter already exists and virtual calls reach the
    // overrides below.
    InitializeNode();
  }
  ~TraceTestDriver() override { ReleaseNode(); }
  RecordingReporter reporter;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT OnFinalConstruct() override { return S_OK; }
  void OnFinalRelease() override {}
  HRESULT OnInitialize() override { return S_OK; }
  HRESULT OnClose() override { return S_OK; }
  HRESULT GetIO(IInstrumentIO** io) override {
    *io = nullptr;
    return static_cast<HRESULT>(0x80044001);
  }
  IErrorReporter* GetErrorReporter() override { return &reporter; }
  const std::string& GetClassName() const override {
    static const std::string name = "QORBRTDSimulator";
    return name;
  }
  const RepCapDescriptor* const* GetRepCapDescriptors() const override {
    static const RepCapDescriptor* const none[] = {nullptr};
    return none;
  }
  HRESULT OpenIO() override { return S_OK; }
  HRESULT CloseIO() override { return S_OK; }
  HRESULT QueryIdentity() override { return S_OK; }
  void SetModel(const std::string& model) { instrumentModel = model; }
};

}  // namespace trace_test
