// Adaptors of the five IVI inherent interfaces: most call the implementation layer's
// inherent capabilities; Initialize, Close, Revision, Disable and the locks run the
// framework's own bodies; the option puts keep the framework's flags in step.
#include "com/driver_adaptor.h"
#include "com/qorb_rtd_simulator_driver.h"
#include "instrument/lib_inherent_capability_driver_operation.h"
#include "instrument/lib_inherent_capability_identity.h"
#include "instrument/lib_inherent_capability_utility.h"
#include "instrument/lib_rtd_simulator.h"

using namespace driver_adaptor;

namespace {

using Operation = LibInherentCapabilityDriverOperation;
using Identity = LibInherentCapabilityIdentity;

// The one failure code ResetWithDefaults can pass over, compared for exact equality. The literal
// is above the range of a signed 32-bit HRESULT, so the cast turns it into the negative value that
// a failing method returns.
constexpr HRESULT kPropertyNotSupported = static_cast<HRESULT>(0x80047012);

}  // namespace

// --- IIviDriver -------------------------------------------------------------------------

HRESULT QORBRTDSimulator::IIviDriver_get_DriverOperation(IIviDriverOperation** val) {
  // The cast to void** hides the interface type from the compiler, so in each of these three
  // getters the IID and the type of val must name the same interface.
  return Facet(__uuidof(IIviDriverOperation), reinterpret_cast<void**>(val));
}
HRESULT QORBRTDSimulator::IIviDriver_get_Identity(IIviDriverIdentity** val) {
  return Facet(__uuidof(IIviDriverIdentity), reinterpret_cast<void**>(val));
}
HRESULT QORBRTDSimulator::IIviDriver_get_Utility(IIviDriverUtility** val) {
  return Facet(__uuidof(IIviDriverUtility), reinterpret_cast<void**>(val));
}

// OpenIO reads IdQuery and Reset from the members; the framework checks the rest.
HRESULT QORBRTDSimulator::IIviDriver_Initialize(BSTR ResourceName, VARIANT_BOOL IdQuery,
                                                VARIANT_BOOL Reset, BSTR OptionString) {
  // Stored before the base call because CDriver::Initialize is what leads to OpenIO; stored
  // afterwards, the session would open with the flags of the previous call. Nothing here puts them
  // back when Initialize fails.
  idQuery = FlagIn(IdQuery);
  reset = FlagIn(Reset);
  // The original COM arguments go to the framework unchanged; the members are a second copy for
  // the hook, which takes no parameters.
  return Guarded([&] { return CDriver::Initialize(ResourceName, IdQuery, Reset, OptionString); });
}

// The implementation layer's connected state, not the framework's mark.
HRESULT QORBRTDSimulator::IIviDriver_get_Initialized(VARIANT_BOOL* val) {
  return Adapt(Status::kIgnored, [&] {
    bool connected = false;
    // The flag starts as false and is handed out before the status is judged, so an error status
    // still gives the caller a defined value. If the layer throws, *val is left untouched.
    const std::int32_t status = imp->get_Initialized(&connected);
    *val = FlagOut(connected);
    return status;
  });
}

HRESULT QORBRTDSimulator::IIviDriver_Close() {
  // Guarded is enough here: the implementation layer is closed by the CloseIO hook, which runs in
  // its own Adapt.
  return Guarded([this] { return CDriver::Close(); });
}

// --- IIviDriverOperation ------------------------------------------------------------------

HRESULT QORBRTDSimulator::IIviDriverOperation_get_LogicalName(BSTR* val) {
  // ReadText gets the layer's object, the getter to call on it and the caller's BSTR, so a new
  // text property needs only another member pointer. The members of this interface pass kKept,
  // except the get and put of QueryInstrumentStatus and of Simulate, which pass kIgnored.
  return Adapt(Status::kKept,
               [&] { return ReadText(imp->driverOperation, &Operation::get_LogicalName, val); });
}
HRESULT QORBRTDSimulator::IIviDriverOperation_get_IoResourceDescriptor(BSTR* val) {
  return Adapt(Status::kKept, [&] {
    return ReadText(imp->driverOperation, &Operation::get_IoResourceDescriptor, val);
  });
}
HRESULT QORBRTDSimulator::IIviDriverOperation_get_Cache(VARIANT_BOOL* val) {
  return Adapt(Status::kKept,
               [&] { return ReadFlag(imp->driverOperation, &Operation::get_Cache, val); });
}

// The framework's flag changes first and stays changed when the layer then fails.
HRESULT QORBRTDSimulator::IIviDriverOperation_put_Cache(VARIANT_BOOL val) {
  return Adapt(Status::kKept, [&] {
    currentFlags.cache = FlagIn(val);
    // Switching the cache off also drops the values held so far; switching it on drops nothing.
    // The qualified name selects the framework's own body, not the layer's method of the same
    // name.
    if (!currentFlags.cache) CDriver::InvalidateAllAttributes();
    return imp->driverOperation->put_Cache(FlagIn(val));
  });
}
HRESULT QORBRTDSimulator::IIviDriverOperation_get_InterchangeCheck(VARIANT_BOOL* val) {
  return Adapt(Status::kKept, [&] {
    return ReadFlag(imp->driverOperation, &Operation::get_InterchangeCheck, val);
  });
}
HRESULT QORBRTDSimulator::IIviDriverOperation_put_InterchangeCheck(VARIANT_BOOL val) {
  // This body hands the value to the layer alone. Among the six option puts here, Cache and
  // Simulate are the two that also change the framework's state themselves.
  return Adapt(Status::kKept,
               [&] { return imp->driverOperation->put_InterchangeCheck(FlagIn(val)); });
}
HRESULT QORBRTDSimulator::IIviDriverOperation_get_QueryInstrumentStatus(VARIANT_BOOL* val) {
  return Adapt(Status::kIgnored, [&] {
    return ReadFlag(imp->driverOperation, &Operation::get_QueryInstrumentStatus, val);
  });
}
HRESULT QORBRTDSimulator::IIviDriverOperation_put_QueryInstrumentStatus(VARIANT_BOOL val) {
  return Adapt(Status::kIgnored,
               [&] { return imp->driverOperation->put_QueryInstrumentStatus(FlagIn(val)); });
}
HRESULT QORBRTDSimulator::IIviDriverOperation_get_RangeCheck(VARIANT_BOOL* val) {
  return Adapt(Status::kKept,
               [&] { return ReadFlag(imp->driverOperation, &Operation::get_RangeCheck, val); });
}
HRESULT QORBRTDSimulator::IIviDriverOperation_put_RangeCheck(VARIANT_BOOL val) {
  return Adapt(Status::kKept, [&] { return imp->driverOperation->put_RangeCheck(FlagIn(val)); });
}
HRESULT QORBRTDSimulator::IIviDriverOperation_get_RecordCoercions(VARIANT_BOOL* val) {
  return Adapt(Status::kKept, [&] {
    return ReadFlag(imp->driverOperation, &Operation::get_RecordCoercions, val);
  });
}
HRESULT QORBRTDSimulator::IIviDriverOperation_put_RecordCoercions(VARIANT_BOOL val) {
  return Adapt(Status::kKept,
               [&] { return imp->driverOperation->put_RecordCoercions(FlagIn(val)); });
}
HRESULT QORBRTDSimulator::IIviDriverOperation_get_Simulate(VARIANT_BOOL* val) {
  return Adapt(Status::kIgnored,
               [&] { return ReadFlag(imp->driverOperation, &Operation::get_Simulate, val); });
}

// The framework decides first: a session initialized with simulation stays simulated,
// and its refusal is returned with the error information it set.
HRESULT QORBRTDSimulator::IIviDriverOperation_put_Simulate(VARIANT_BOOL val) {
  // The framework's answer is settled in its own guard before the layer is touched, so a refusal
  // leaves the layer's Simulate as it was.
  const HRESULT hr = Guarded([&] { return CDriver::put_Simulate(val); });
  // Only failures stop here. A success code other than S_OK goes on to the layer, and the caller
  // then gets the layer's result in its place. As with Cache, the framework's change is not undone
  // if the layer fails.
  if (FAILED(hr)) return hr;
  return Adapt(Status::kIgnored, [&] { return imp->driverOperation->put_Simulate(FlagIn(val)); });
}
HRESULT QORBRTDSimulator::IIviDriverOperation_get_DriverSetup(BSTR* val) {
  return Adapt(Status::kKept,
               [&] { return ReadText(imp->driverOperation, &Operation::get_DriverSetup, val); });
}
HRESULT QORBRTDSimulator::IIviDriverOperation_InvalidateAllAttributes() {
  // Works on the layer's attributes; the framework's own cached values are dropped in put_Cache
  // and in Reset.
  return Adapt(Status::kKept, [&] { return imp->driverOperation->InvalidateAllAttributes(); });
}
HRESULT QORBRTDSimulator::IIviDriverOperation_ClearInterchangeWarnings() {
  return Adapt(Status::kKept, [&] { return imp->driverOperation->ClearInterchangeWarnings(); });
}
HRESULT QORBRTDSimulator::IIviDriverOperation_GetNextInterchangeWarning(BSTR* val) {
  return Adapt(Status::kKept, [&] {
    // A method rather than a property, but with the same shape of one text output, so ReadText
    // serves it as well.
    return ReadText(imp->driverOperation, &Operation::GetNextInterchangeWarning, val);
  });
}
HRESULT QORBRTDSimulator::IIviDriverOperation_ResetInterchangeCheck() {
  return Adapt(Status::kKept, [&] { return imp->driverOperation->ResetInterchangeCheck(); });
}
HRESULT QORBRTDSimulator::IIviDriverOperation_GetNextCoercionRecord(BSTR* val) {
  return Adapt(Status::kKept, [&] {
    return ReadText(imp->driverOperation, &Operation::GetNextCoercionRecord, val);
  });
}

// --- IIviComponentIdentity and IIviDriverIdentity ------------------------------------------

HRESULT QORBRTDSimulator::IIviComponentIdentity_get_Description(BSTR* val) {
  return Adapt(Status::kIgnored,
               [&] { return ReadText(imp->identity, &Identity::get_Description, val); });
}
// The driver's own revision, also before Initialize.
HRESULT QORBRTDSimulator::IIviComponentIdentity_get_Revision(BSTR* val) {
  // Runs the framework's body without touching imp, unlike the other identity getters, which all
  // read through imp->identity.
  return Guarded([&] { return CDriver::get_Revision(val); });
}
HRESULT QORBRTDSimulator::IIviComponentIdentity_get_Vendor(BSTR* val) {
  return Adapt(Status::kIgnored,
               [&] { return ReadText(imp->identity, &Identity::get_Vendor, val); });
}
HRESULT QORBRTDSimulator::IIviDriverIdentity_get_InstrumentManufacturer(BSTR* val) {
  return Adapt(Status::kIgnored,
               [&] { return ReadText(imp->identity, &Identity::get_InstrumentManufacturer, val); });
}
HRESULT QORBRTDSimulator::IIviDriverIdentity_get_InstrumentModel(BSTR* val) {
  return Adapt(Status::kIgnored,
               [&] { return ReadText(imp->identity, &Identity::get_InstrumentModel, val); });
}
HRESULT QORBRTDSimulator::IIviDriverIdentity_get_InstrumentFirmwareRevision(BSTR* val) {
  return Adapt(Status::kIgnored, [&] {
    return ReadText(imp->identity, &Identity::get_InstrumentFirmwareRevision, val);
  });
}
HRESULT QORBRTDSimulator::IIviDriverIdentity_get_Identifier(BSTR* val) {
  return Adapt(Status::kIgnored,
               [&] { return ReadText(imp->identity, &Identity::get_Identifier, val); });
}
HRESULT QORBRTDSimulator::IIviDriverIdentity_get_SupportedInstrumentModels(BSTR* val) {
  return Adapt(Status::kIgnored, [&] {
    return ReadText(imp->identity, &Identity::get_SupportedInstrumentModels, val);
  });
}
HRESULT QORBRTDSimulator::IIviDriverIdentity_get_SpecificationMajorVersion(long* val) {
  return Adapt(Status::kIgnored, [&] {
    return ReadValue(imp->identity, &Identity::get_SpecificationMajorVersion, val);
  });
}
HRESULT QORBRTDSimulator::IIviDriverIdentity_get_SpecificationMinorVersion(long* val) {
  return Adapt(Status::kIgnored, [&] {
    return ReadValue(imp->identity, &Identity::get_SpecificationMinorVersion, val);
  });
}
HRESULT QORBRTDSimulator::IIviDriverIdentity_get_GroupCapabilities(BSTR* val) {
  return Adapt(Status::kIgnored,
               [&] { return ReadText(imp->identity, &Identity::get_GroupCapabilities, val); });
}

// --- IIviDriverUtility ---------------------------------------------------------------------

// The framework's tree and cached values are reset whether or not the card's reset threw.
HRESULT QORBRTDSimulator::IIviDriverUtility_Reset() {
  return Adapt(Status::kIgnored, [this] {
    // Holds the exception while the framework's side is reset, so that this work is done outside
    // the handler and only once in the code.
    QORBException failure;
    bool failed = false;
    try {
      imp->utility->Reset();
    } catch (const QORBException& thrown) {
      // Only a QORBException is held back. An exception of another type leaves the lambda at once,
      // before the two resets below.
      failure = thrown;
      failed = true;
    }
    ResetTree();
    GetDriver()->InvalidateCachedValues();
    // Thrown again inside the lambda, so Adapt meets the same record as if it had never been
    // caught. Zero is returned only when the card's reset did not throw.
    if (failed) throw failure;
    return std::int32_t{0};
  });
}

// Reset, then the options as the latest Initialize left them, then each option's current
// framework value, all through this object's own COM methods so each runs whole.
HRESULT QORBRTDSimulator::IIviDriverUtility_ResetWithDefaults() {
  // A failed reset ends the method before any option is touched; a success code with a warning
  // lets it go on.
  HRESULT hr = __IIviDriverUtility<QORBRTDSimulator>::Reset();
  if (FAILED(hr)) return hr;
  // Must come before the loop, whose gets read the values this sets. Its HRESULT is not kept: the
  // loop takes whatever values the framework then holds.
  Guarded([this] { return CDriver::ApplyInitOptions(); });
  struct Option {
    // The get is the framework's bare body, so the loop wraps it in Guarded; the put is a COM
    // entry point and is called directly.
    HRESULT (CDriver::*get)(VARIANT_BOOL*);
    HRESULT (STDMETHODCALLTYPE IIviDriverOperation::*put)(VARIANT_BOOL);
    bool unsupportedPassedOver;  // a put refused as not supported does not end the method
  };
  // Simulate has to stay last, because its put supplies the method's result. As its row passes
  // nothing over, a refusal ends the method there, and the final return can only carry a success
  // code. A new option belongs above it.
  static const Option options[] = {
      {&CDriver::get_Cache, &IIviDriverOperation::put_Cache, true},
      {&CDriver::get_InterchangeCheck, &IIviDriverOperation::put_InterchangeCheck, true},
      {&CDriver::get_QueryInstrumentStatus, &IIviDriverOperation::put_QueryInstrumentStatus, true},
      {&CDriver::get_RangeCheck, &IIviDriverOperation::put_RangeCheck, true},
      {&CDriver::get_RecordCoercions, &IIviDriverOperation::put_RecordCoercions, true},
      {&CDriver::get_Simulate, &IIviDriverOperation::put_Simulate, false},
  };
  // Calling through the interface pointer dispatches to the COM entry points, as a call from a
  // client would.
  IIviDriverOperation* operation = this;
  for (const Option& option : options) {
    VARIANT_BOOL value = VARIANT_FALSE;
    // A failed read ends the method whatever its code: only a put is ever passed over.
    hr = Guarded([&] { return (this->*option.get)(&value); });
    if (FAILED(hr)) return hr;
    hr = (operation->*option.put)(value);
    // If RangeCheck's put gives 0x80047012, the loop goes on and the next get overwrites hr; the
    // same code from Simulate, or a different failure from RangeCheck, is returned at once.
    if (FAILED(hr) && !(option.unsupportedPassedOver && hr == kPropertyNotSupported)) return hr;
  }
  return hr;  // Simulate's put, as it came
}

HRESULT QORBRTDSimulator::IIviDriverUtility_Disable() {
  // Runs in the framework. If its body asks GetIO for the I/O object, that hook fails with "IO not
  // available." and nothing is sent to the card.
  return Guarded([this] { return CDriver::Disable(); });
}

// Both outputs are the caller's to start with: the number is cleared and a string
// already there is released before the layer is asked.
HRESULT QORBRTDSimulator::IIviDriverUtility_SelfTest(long* TestResult, BSTR* TestMessage) {
  *TestResult = 0;
  // The caller must pass in null or a valid BSTR, since an uninitialized pointer would be freed
  // here. Null is harmless to SysFreeString. Clearing the pointer afterwards keeps a failed call
  // from handing back freed memory.
  SysFreeString(*TestMessage);
  *TestMessage = nullptr;
  return Adapt(Status::kIgnored, [&] {
    // The layer writes through std::int32_t*, a different type from long* although both are 32
    // bits on Windows, so a local takes the value first.
    std::int32_t result = 0;
    std::string message;
    // If this throws, the assignments below are skipped and the caller keeps 0 and null. A status
    // that is merely returned still delivers both outputs.
    const std::int32_t status = imp->utility->SelfTest(&result, &message);
    *TestMessage = TextOut(message);
    *TestResult = result;
    return status;
  });
}

HRESULT QORBRTDSimulator::IIviDriverUtility_ErrorQuery(long* ErrorCode, BSTR* ErrorMessage) {
  *ErrorCode = 0;
  // Same contract as in SelfTest: null or a valid BSTR comes in, and the old string is gone even
  // if the query then fails.
  SysFreeString(*ErrorMessage);
  *ErrorMessage = nullptr;
  return Adapt(Status::kIgnored, [&] {
    std::int32_t code = 0;
    std::string message;
    // Two separate results: code is data for the caller and never becomes the HRESULT, while
    // status and exceptions tell Adapt how the query itself went.
    const std::int32_t status = imp->utility->ErrorQuery(&code, &message);
    *ErrorMessage = TextOut(message);
    *ErrorCode = code;
    return status;
  });
}

HRESULT QORBRTDSimulator::IIviDriverUtility_LockObject() {
  // Both lock methods run in the framework and leave imp alone.
  return Guarded([this] { return CDriver::LockObject(); });
}
HRESULT QORBRTDSimulator::IIviDriverUtility_UnlockObject() {
  return Guarded([this] { return CDriver::UnlockObject(); });
}
