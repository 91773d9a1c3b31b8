// A driver object for the channel class's tests, standing in for the driver class only
// where a channel object meets it: the framework's driver with the implementation layer
// under it (simulated or on the card emulator), the channel class as its one repeated
// capability, and every library error reported as message 0x30 with the library's text.
// Initialize, Close and the channel lookup are the framework's own; the channel objects
// are the real class, used through their COM interfaces.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "com/channel_driver.h"
#include "framework/driver_error_reporter.h"
#include "framework/driver_template.h"
#include "instrument/lib_rtd_simulator.h"
#include "platform/com_support/com_interface_table.h"
#include "platform/com_support/com_ptr.h"
#include "qorb_rtd_simulator.h"

class ChannelTestDriver : public _Driver<ChannelTestDriver>,
                          public IChannelDriver,
                          public IUnknown {
 public:
  QORB_COM_DECLARE_IUNKNOWN()
  static const ComInterfaceEntry* InterfaceTable();

  // A new driver object with one reference, for ComPtr<ChannelTestDriver>::Adopt.
  static ChannelTestDriver* Create();

  // The session as a test drives it (the framework's Initialize and Close).
  HRESULT Initialize(const std::wstring& resource, const std::wstring& options);
  HRESULT InitializeSimulated();
  HRESULT InitializeOn(const std::string& address, int slot);
  // The channel object of that name from the framework's collection.
  ComPtr<IQORBRTDSimulatorChannel> Channel(const wchar_t* name);

  // IChannelDriver
  LibRTDSimulator* GetImpRoot() override { return root_.get(); }
  HRESULT ReportException(const QORBException& record) override;

  // Framework hooks.
  HRESULT OnFinalConstruct() override;
  void OnFinalRelease() override;
  HRESULT OnInitialize() override { return S_OK; }
  HRESULT OnClose() override { return S_OK; }
  HRESULT GetIO(IInstrumentIO** io) override;
  IErrorReporter* GetErrorReporter() override { return &reporter_; }
  const std::string& GetClassName() const override;
  const RepCapDescriptor* const* GetRepCapDescriptors() const override;
  HRESULT GetPhysicalNames(const std::string& className, std::vector<std::string>* names) override;
  HRESULT QueryIdentity() override { return S_OK; }
  HRESULT OpenIO() override;
  HRESULT CloseIO() override;

 protected:
  ChannelTestDriver();
  ~ChannelTestDriver() override = default;

 private:
  CQORBRTDSimulatorErrorReporter reporter_;
  std::unique_ptr<LibRTDSimulator> root_;
};
