/*
 * Runs the real channel class under the framework, with a small driver object in place of the real
 * one. Initialize passes its strings to the framework, and the OpenIO hook builds a fresh option
 * string to open root_, the library object that also answers GetPhysicalNames. The hooks catch a
 * QORBException from the library and let ReportException turn it into an HRESULT. root_ exists
 * from OnFinalConstruct to OnFinalRelease, so OpenIO, CloseIO and GetPhysicalNames must run
 * between the two.
 */
#include "tests/wine/com_bodies/channel_test_driver.h"

#include "access/qorb_exception.h"
#include "com/qorb_rtd_simulator_channel.h"
#include "framework/message_ids.h"
#include "instrument/imp_rtd_simulator.h"
#include "instrument/lib_rtd_simulator_channels.h"
#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_object.h"
#include "platform/com_support/com_strings.h"

// reporter_ gets this before root_ is constructed, since root_ is declared after it.
ChannelTestDriver::ChannelTestDriver() : reporter_(this) {}

const ComInterfaceEntry* ChannelTestDriver::InterfaceTable() {
  static const ComInterfaceEntry table[] = {ComInterface<ChannelTestDriver, IUnknown>(),
                                            ComInterfaceTableEnd()};
  return table;
}

ChannelTestDriver* ChannelTestDriver::Create() {
  CComObject<ChannelTestDriver>* made = nullptr;
  if (FAILED(CComObject<ChannelTestDriver>::CreateInstance(&made))) return nullptr;
  // Supplies the one reference that the caller owns.
  made->AddRef();
  return made;
}

HRESULT ChannelTestDriver::Initialize(const std::wstring& resource, const std::wstring& options) {
  ComBstr r = ComBstr::Copy(resource.c_str());
  ComBstr o = ComBstr::Copy(options.c_str());
  // The qualified name is needed because this class's own Initialize hides the base's.
  return CDriver::Initialize(r.Get(), VARIANT_FALSE, VARIANT_FALSE, o.Get());
}

HRESULT ChannelTestDriver::InitializeSimulated() {
  return Initialize(L"", L"Simulate=true, DriverSetup=slots=(1=rtd)");
}

HRESULT ChannelTestDriver::InitializeOn(const std::string& address, int slot) {
  const std::string resource = "TCPIP0::" + address + "::INSTR";
  const std::string options = "DriverSetup=slots=(" + std::to_string(slot) + ")";
  // Widens char by char, which is right for ASCII text only.
  return Initialize(std::wstring(resource.begin(), resource.end()),
                    std::wstring(options.begin(), options.end()));
}

ComPtr<IQORBRTDSimulatorChannel> ChannelTestDriver::Channel(const wchar_t* name) {
  ComPtr<IQORBRTDSimulatorChannel> channel;
  GetRepCapItem(QORBRTDSimulatorChannel::ClassName(), SysAllocString(name),
                __uuidof(IQORBRTDSimulatorChannel), channel.OutVoid());
  return channel;
}

HRESULT ChannelTestDriver::ReportException(const QORBException& record) {
  // Code 0 counts as no error, so a hook that caught such a record returns S_OK.
  if (record.code == 0) return S_OK;
  return ReportError(kMsgDriverMessage, {record.message});
}

HRESULT ChannelTestDriver::OnFinalConstruct() {
  driverInfo.prefix = "QORBRTDSimulator";
  driverInfo.identifier = "QORBRTDSimulator";
  driverInfo.defaultModel = "qm3300_4251";
  driverInfo.supportedInstrumentModels = "qm3300_4251";
  driverInfo.coercionRecordCapacity = 10;
  root_.reset(CreateImpRTDSimulator());
  return root_ ? S_OK : E_OUTOFMEMORY;
}

void ChannelTestDriver::OnFinalRelease() { root_.reset(); }

HRESULT ChannelTestDriver::GetIO(IInstrumentIO** io) {
  // Cleared first, so that the caller is not left with a stale pointer beside the error.
  if (io != nullptr) *io = nullptr;
  return ReportError(kMsgDriverMessage, {"IO not available."});
}

const std::string& ChannelTestDriver::GetClassName() const {
  static const std::string name = "QORBRTDSimulator";
  return name;
}

const RepCapDescriptor* const* ChannelTestDriver::GetRepCapDescriptors() const {
  static const RepCapDescriptor* const descriptors[] = {&QORBRTDSimulatorChannel::kDescriptor,
                                                        nullptr};
  return descriptors;
}

HRESULT ChannelTestDriver::GetPhysicalNames(const std::string& className,
                                            std::vector<std::string>* names) {
  if (className != QORBRTDSimulatorChannel::ClassName())
    return ReportError(kMsgUnknownPhysicalName);
  try {
    // Channel indexes start at 1: a Count of 8 reads Name 1 to 8. Names are appended, and those
    // read before an exception stay in the vector.
    for (std::int32_t i = 1; i <= root_->channels->Count.Get(); ++i) {
      names->push_back(root_->channels->Name.Get(i));
    }
  } catch (const QORBException& e) {
    return ReportException(e);
  }
  return S_OK;
}

HRESULT ChannelTestDriver::OpenIO() {
  std::string options = GetSimulateFlag() ? "Simulate=True" : "Simulate=False";
  options += ",QueryInstrStatus=False";
  // With simulation on and driverSetup holding slots=(1=rtd), the library gets
  // "Simulate=True,QueryInstrStatus=False, DriverSetup = slots=(1=rtd)".
  if (!driverSetup.empty()) options += ", DriverSetup = " + driverSetup;
  try {
    root_->Initialize(GetResourceDescriptor(), false, false, options);
  } catch (const QORBException& e) {
    return ReportException(e);
  }
  return S_OK;
}

HRESULT ChannelTestDriver::CloseIO() {
  try {
    // Ends the session but keeps root_, which lives until OnFinalRelease.
    root_->Close();
  } catch (const QORBException& e) {
    return ReportException(e);
  }
  return S_OK;
}
