// Creation, release and COM identity of the driver class.
#include "com/qorb_rtd_simulator_driver.h"

#include <new>

#include "com/driver_adaptor.h"
#include "com/qorb_rtd_simulator_channel.h"
#include "framework/message_ids.h"
#include "instrument/imp_rtd_simulator.h"
#include "platform/com_support/com_object.h"

namespace {

// The driver's fixed description, as the framework reads it: the software module's name
// in the configuration store, the trace file's base name, interchange checking refused.
void FillDriverInfo(DriverInfo& info) {
  info.prefix = "QORBRTDSimulator";
  info.identifier = "QORBRTDSimulator";
  info.vendor = "Norvane Instruments Corporation";
  info.description = "IVI Driver for QORBRTDSimulator";
  info.revision = "3.13.11.0";
  info.groupCapabilities = "";
  info.supportedInstrumentModels = "qm3300_4251";
  info.defaultModel = "qm3300_4251";
  info.specificationMinorVersion = 0;
  info.specificationMajorVersion = 0;
  info.interchangeCheckSupported = false;
  info.selfTestTimeout = 2000;
  info.disableTimeout = 2000;
  info.resetTimeout = 2000;
  info.coercionRecordCapacity = 1000;
}

}  // namespace

// The header only forward-declares LibRTDSimulator, so constructor and destructor are defined
// here, where unique_ptr can see the complete type it has to delete. Both owned pointers start out
// null and are filled in FinalConstruct, which can return a failure as an HRESULT.
QORBRTDSimulator::QORBRTDSimulator() = default;
QORBRTDSimulator::~QORBRTDSimulator() = default;

// ComInterfaceAs names the derived interface through which a base is reached, for instance
// IIviDriver through IQORBRTDSimulator. Each interface that the card adaptors request through
// Facet needs a row here, and the end marker must stay last.
const ComInterfaceEntry* QORBRTDSimulator::InterfaceTable() {
  using T = QORBRTDSimulator;
  static const ComInterfaceEntry table[] = {
      ComInterface<T, ISupportErrorInfo>(),
      ComInterfaceAs<T, IProvideClassInfo, IProvideClassInfo2>(),
      ComInterface<T, IProvideClassInfo2>(),
      ComInterface<T, IQORBRTDSimulator>(),
      ComInterfaceAs<T, IIviDriver, IQORBRTDSimulator>(),
      ComInterface<T, IIviDriverOperation>(),
      ComInterface<T, IIviDriverIdentity>(),
      ComInterfaceAs<T, IIviComponentIdentity, IIviDriverIdentity>(),
      ComInterface<T, IIviDriverUtility>(),
      ComInterface<T, IQORBRTDSimulatorChannels>(),
      ComInterface<T, IQORBRTDSimulatorPlatform>(),
      ComInterface<T, IQORBRTDSimulatorTrigger>(),
      ComInterface<T, IQORBRTDSimulatorCalibration>(),
      ComInterface<T, IQORBRTDSimulatorCalibrationCard>(),
      ComInterfaceTableEnd()};
  return table;
}

// Lists the same interfaces as InterfaceTable except ISupportErrorInfo itself, so a new interface
// belongs in both. The closing nullptr is the only sign of the list's length.
const IID* const* QORBRTDSimulator::ErrorInfoInterfaces() {
  static const IID* const list[] = {&__uuidof(IProvideClassInfo),
                                    &__uuidof(IProvideClassInfo2),
                                    &__uuidof(IQORBRTDSimulator),
                                    &__uuidof(IIviDriver),
                                    &__uuidof(IIviDriverOperation),
                                    &__uuidof(IIviDriverIdentity),
                                    &__uuidof(IIviComponentIdentity),
                                    &__uuidof(IIviDriverUtility),
                                    &__uuidof(IQORBRTDSimulatorChannels),
                                    &__uuidof(IQORBRTDSimulatorPlatform),
                                    &__uuidof(IQORBRTDSimulatorTrigger),
                                    &__uuidof(IQORBRTDSimulatorCalibration),
                                    &__uuidof(IQORBRTDSimulatorCalibrationCard),
                                    nullptr};
  return list;
}

void QORBRTDSimulator::GetClsid(GUID* clsid) { *clsid = CLSID_QORBRTDSimulator; }

// The function-local static lives until the process ends, so GetClassName can pass the reference
// on without a copy.
const std::string& QORBRTDSimulator::ClassName() {
  static const std::string name("QORBRTDSimulator");
  return name;
}

// --- Creation and release -------------------------------------------------------------

HRESULT QORBRTDSimulator::FinalConstruct() {
  // The description and the reporter must exist before the base class runs, because
  // OnFinalConstruct already reports its failures.
  try {
    FillDriverInfo(driverInfo);
    reporter = std::make_unique<CQORBRTDSimulatorErrorReporter>(this);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;  // no reporter to say more through
  }
  return Guarded([this] { return _Driver<QORBRTDSimulator>::FinalConstruct(); });
}

// The implementation root goes first (OnFinalRelease), then the reporter.
void QORBRTDSimulator::FinalRelease() {
  // The reporter has to outlive this call: GetErrorReporter lends out its bare pointer, and would
  // give null if the reset came first.
  _Driver<QORBRTDSimulator>::FinalRelease();
  reporter.reset();
}

HRESULT QORBRTDSimulator::OnFinalConstruct() {
  try {
    // If creation throws, reset is not reached and imp stays null.
    imp.reset(CreateImpRTDSimulator());
  } catch (const QORBException& thrown) {
    // Building the report can run out of memory too, and the handlers beside this one do not catch
    // what is thrown inside it, hence the extra guard.
    return Guarded([&] { return ReportException(thrown); });
  } catch (const std::bad_alloc&) {
    return ReportOutOfMemory();
  } catch (...) {
    return E_UNEXPECTED;
  }
  // A null result without an exception also fails creation, because the adaptors dereference imp
  // without testing it.
  if (imp == nullptr) return Guarded([this] { return ReportError(kMsgOutOfMemory); });
  return S_OK;
}

// The implementation root closes a card session that is still open as it goes.
void QORBRTDSimulator::OnFinalRelease() { imp.reset(); }

// --- Node hooks answered by the class itself --------------------------------------------

HRESULT QORBRTDSimulator::OnInitialize() { return S_OK; }
HRESULT QORBRTDSimulator::OnClose() { return S_OK; }
// The object keeps ownership; the result is null before FinalConstruct and after FinalRelease.
IErrorReporter* QORBRTDSimulator::GetErrorReporter() { return reporter.get(); }
const std::string& QORBRTDSimulator::GetClassName() const { return ClassName(); }
// Every model is accepted here, without a comparison with supportedInstrumentModels.
bool QORBRTDSimulator::IsModelSupported() const { return true; }

// The array ends with nullptr and is static, so the returned pointer stays valid after the call.
const RepCapDescriptor* const* QORBRTDSimulator::GetRepCapDescriptors() const {
  static const RepCapDescriptor* const descriptors[] = {&QORBRTDSimulatorChannel::kDescriptor,
                                                        nullptr};
  return descriptors;
}

// A successful QueryInterface adds a reference that the caller must release. What comes back is
// this same object under another interface, not a separate one.
HRESULT QORBRTDSimulator::Facet(REFIID iid, void** out) { return QueryInterface(iid, out); }
