// A bare driver object for the configuration tests: the framework's CDriver with the
// driver's error reporter and description, and no I/O or repeated capabilities. Its
// fields are open to the tests, which call the configuration operations directly.
#pragma once

#include <windows.h>

#include <string>

#include "framework/driver.h"
#include "framework/driver_error_reporter.h"

class ConfigDriver : public CDriver {
 public:
  ConfigDriver();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT OnInitialize() override { return S_OK; }
  HRESULT OnClose() override { return S_OK; }
  HRESULT GetIO(IInstrumentIO** io) override;
  IErrorReporter* GetErrorReporter() override { return &reporter_; }
  const std::string& GetClassName() const override;
  const RepCapDescriptor* const* GetRepCapDescriptors() const override;
  HRESULT OnFinalConstruct() override { return S_OK; }
  void OnFinalRelease() override {}

  // The configuration's results, as the tests read them.
  const InitOptionFlags& Flags() const { return currentFlags; }
  const InitOptionFlags& InitialFlags() const { return initialFlags; }
  const std::string& LogicalName() const { return logicalName; }
  const std::string& ResourceDescriptor() const { return ioResourceDescriptor; }
  const std::string& DriverSetupText() const { return driverSetup; }
  const std::string& Model() const { return instrumentModel; }
  const std::map<std::string, std::string>& InitOptions() const { return initOptions; }
  const std::map<std::string, std::string>& DriverSetupOptions() const { return driverSetupOptions; }
  const std::map<std::string, std::string>& VirtualToPhysical() const { return virtualToPhysical; }
  std::size_t InitialSettingCount() const { return initialSettings.size(); }
  void SetModel(const std::string& model) { instrumentModel = model; }

  // LoadConfiguration with narrow texts.
  HRESULT Load(const std::string& resourceName, const std::string& optionString);

 private:
  CQORBRTDSimulatorErrorReporter reporter_{this};
};
