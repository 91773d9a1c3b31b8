// The inherent methods that answer from the driver's own state: identity and description
// texts, the DriverSetup text, coercion records, and the features this framework refuses.
#include "framework/coercion_record_list.h"
#include "framework/com_out.h"
#include "framework/driver.h"
#include "framework/report_with.h"

// Uses the method name that the caller spells out, not the one in progress. The lambda captures
// just the pointers, so the names must outlive the call; the callers in this file pass literals.
HRESULT CDriver::ReportNullPointer(const char* method, const char* parameter) {
  return ReportWith(GetErrorReporter(), [method, parameter](IErrorReporter& r) {
    return r.ReportNullPointer(method, parameter, "");
  });
}

// Shared by the refusals further down. The extra text is empty, so the method name is the only
// detail given.
HRESULT CDriver::ReportMethodNotSupported(const char* method) {
  return ReportWith(GetErrorReporter(),
                    [method](IErrorReporter& r) { return r.ReportMethodNotSupported(method, ""); });
}

// A getter of a text: the null check names the method and "val".
#define QORB_TEXT_GETTER(method, text)                        \
  HRESULT CDriver::method(BSTR* val) {                        \
    if (val == nullptr) return ReportNullPointer(#method, "val"); \
    return CopyToBstr(text, val);                             \
  }

// The macro also turns the getter's name into the text for the null error, so renaming a getter
// changes that message. The text may be an expression and is evaluated after the null check: with
// revision 1.2 a simulated session reports firmware Sim1.2.
QORB_TEXT_GETTER(get_Description, driverInfo.description + " [Compiled for 64-bit.]")
QORB_TEXT_GETTER(get_Revision, driverInfo.revision)
QORB_TEXT_GETTER(get_Vendor, driverInfo.vendor)
QORB_TEXT_GETTER(get_GroupCapabilities, driverInfo.groupCapabilities)
QORB_TEXT_GETTER(get_Identifier, driverInfo.identifier)
QORB_TEXT_GETTER(get_SupportedInstrumentModels, driverInfo.supportedInstrumentModels)
QORB_TEXT_GETTER(get_InstrumentModel, instrumentModel)
QORB_TEXT_GETTER(get_LogicalName, logicalName)
QORB_TEXT_GETTER(get_IoResourceDescriptor, ioResourceDescriptor)
QORB_TEXT_GETTER(get_DriverSetup, driverSetup)
// A simulated session has no instrument to ask: the driver's own description stands in.
QORB_TEXT_GETTER(get_InstrumentManufacturer,
                 currentFlags.simulate ? driverInfo.vendor : instrumentManufacturer)
QORB_TEXT_GETTER(get_InstrumentFirmwareRevision,
                 currentFlags.simulate ? "Sim" + driverInfo.revision : firmwareRevision)

#undef QORB_TEXT_GETTER

HRESULT CDriver::get_SpecificationMajorVersion(LONG* val) {
  // Written out because the macro produces BSTR getters only.
  if (val == nullptr) return ReportNullPointer("get_SpecificationMajorVersion", "val");
  *val = driverInfo.specificationMajorVersion;
  return S_OK;
}

HRESULT CDriver::get_SpecificationMinorVersion(LONG* val) {
  if (val == nullptr) return ReportNullPointer("get_SpecificationMinorVersion", "val");
  *val = driverInfo.specificationMinorVersion;
  return S_OK;
}

HRESULT CDriver::get_Initialized(VARIANT_BOOL* val) {
  // The stored flag needs converting below, since true in COM is -1 and not 1.
  if (val == nullptr) return ReportNullPointer("get_Initialized", "val");
  *val = ToVariantBool(initialized);
  return S_OK;
}

HRESULT CDriver::GetNextCoercionRecord(BSTR* val) {
  // Checked before TakeOldest is reached, so a call with a null pointer costs no record.
  if (val == nullptr) return ReportNullPointer("GetNextCoercionRecord", "val");
  std::string record;
  // Needs both the flag and the list; otherwise the caller gets an empty text and no error report.
  // While recording is off the list is not touched here.
  if (currentFlags.recordCoercions && coercionRecords) record = coercionRecords->TakeOldest();
  return CopyToBstr(record, val);
}

// --- Features the framework does not support ------------------------------------------------

HRESULT CDriver::LockObject() { return ReportMethodNotSupported("LockObject"); }
HRESULT CDriver::UnlockObject() { return ReportMethodNotSupported("UnlockObject"); }
HRESULT CDriver::ClearInterchangeWarnings() { return ReportMethodNotSupported("ClearInterchangeWarnings"); }
HRESULT CDriver::ResetInterchangeCheck() { return ReportMethodNotSupported("ResetInterchangeCheck"); }
// The handle is ignored, so the parameter has no name.
HRESULT CDriver::AttachToExistingCSession(LONG) {
  return ReportMethodNotSupported("AttachToExistingCSession");
}

HRESULT CDriver::GetNextInterchangeWarning(BSTR* val) {
  // The null check comes first although the method is refused anyway, so a null pointer gets its
  // own error. It is reported as pbstrWarning, not val.
  if (val == nullptr) return ReportNullPointer("GetNextInterchangeWarning", "pbstrWarning");
  // Nothing is written to val, so the caller must not read a text from it.
  return ReportMethodNotSupported("GetNextInterchangeWarning");
}

HRESULT CDriver::get_NativeCHandle(LONG* val) {
  if (val == nullptr) return ReportNullPointer("get_NativeCHandle", "val");
  // Refused as a property, so the ReportMethodNotSupported helper does not fit; the handle stays
  // unwritten.
  return ReportWith(GetErrorReporter(), [](IErrorReporter& r) {
    return r.ReportPropertyNotSupported("get_NativeCHandle", "");
  });
}
