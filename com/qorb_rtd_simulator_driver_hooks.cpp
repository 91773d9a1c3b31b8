// The framework's hooks through which Initialize and Close reach the implementation
// layer: the session opens and closes there, identity is copied up from there, and the
// channel names come from there. The driver has no message-based I/O object.
#include <new>

#include "com/driver_adaptor.h"
#include "com/portable/library_option_string.h"
#include "com/qorb_rtd_simulator_driver.h"
#include "framework/message_ids.h"
#include "instrument/lib_inherent_capability_identity.h"
#include "instrument/lib_rtd_simulator.h"
#include "instrument/lib_rtd_simulator_channels.h"
#include "instrument/lib_rtd_simulator_platform.h"

// Every card operation goes through the implementation layer: asking for the I/O object
// (Disable and the status clear with Simulate off) fails in order, sending nothing.
HRESULT QORBRTDSimulator::GetIO(IInstrumentIO** io) {
  if (io != nullptr) *io = nullptr;
  return Guarded([this] { return ReportError(kMsgDriverMessage, {"IO not available."}); });
}

// Only Simulate and QueryInstrumentStatus go down; the other four options stay in the
// framework. Of the DriverSetup text the framework kept, its own keys stay up too: the
// library would refuse them.
HRESULT QORBRTDSimulator::OpenIO() {
  return Adapt(Status::kIgnored, [this] {
    const std::string options = LibraryOptionString(
        GetSimulateFlag(), GetQueryInstrumentStatusFlag(), LibraryDriverSetup(driverSetup));
    return imp->Initialize(GetResourceDescriptor(), idQuery, reset, options);
  });
}

HRESULT QORBRTDSimulator::CloseIO() {
  return Adapt(Status::kIgnored, [this] { return imp->Close(); });
}

// Read in the order manufacturer, model, firmware, serial number; joined in the order
// manufacturer;serial;firmware;model. Nothing is stored unless all four were read.
HRESULT QORBRTDSimulator::QueryIdentity() {
  return Adapt(Status::kIgnored, [this] {
    const LibInherentCapabilityIdentity& identity = *imp->identity;
    std::string manufacturer = identity.InstrumentManufacturer.Get();
    std::string model = identity.InstrumentModel.Get();
    std::string firmware = identity.InstrumentFirmwareRevision.Get();
    std::string serial = imp->platform->SerialNumber.Get();
    std::string joined = manufacturer + ";" + serial + ";" + firmware + ";" + model;
    identityText = std::move(joined);
    instrumentManufacturer = std::move(manufacturer);
    instrumentModel = std::move(model);
    serialNumber = std::move(serial);
    firmwareRevision = std::move(firmware);
    return std::int32_t{0};
  });
}

// "CH1" to "CHn", the count read again on every pass; names appended before a failure
// stay in the list.
HRESULT QORBRTDSimulator::GetPhysicalNames(const std::string& className,
                                           std::vector<std::string>* names) {
  if (className != kChannelClassName) {
    return Guarded([this] { return ReportError(kMsgUnknownPhysicalName); });
  }
  return Adapt(Status::kIgnored, [this, names] {
    const LibRTDSimulatorChannels& channels = *imp->channels;
    for (std::int32_t i = 1; i <= channels.Count.Get(); ++i) {
      names->push_back(channels.Name.Get(i));
    }
    return std::int32_t{0};
  });
}
