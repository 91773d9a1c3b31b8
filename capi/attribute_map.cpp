/*
 * Routes typed attribute reads and writes to one callback per attribute. The rows of a constant
 * table are copied into a hash map, keyed by attribute ID, when the singleton is first asked for.
 * Each DispatchGetAttribute or DispatchSetAttribute overload fixes the C type, FindEntry looks up
 * the ID and compares the types, and DispatchGet or DispatchSet then takes the callback out of its
 * variant and calls it. Errors found on the way go through ReportError to the session, while a
 * callback's own status is handed back unchanged.
 */
#include "capi/attribute_map.h"

#include "capi/attribute_families.h"
#include "capi/portable/ivi_c_status.h"
#include "capi/portable/ivi_c_status_map.h"
#include "capi/status_conversion.h"

using namespace capi;

namespace {

using Operation = IIviDriverOperation;
using Identity = IIviDriverIdentity;
using Root = IQORBRTDSimulator;
using Channels = IQORBRTDSimulatorChannels;
using Channel = IQORBRTDSimulatorChannel;
using Preset = IQORBRTDSimulatorChannelPreset;
using Ramp = IQORBRTDSimulatorChannelRamp;
using Platform = IQORBRTDSimulatorPlatform;
using Trigger = IQORBRTDSimulatorTrigger;
using Calibration = IQORBRTDSimulatorCalibration;
using Card = IQORBRTDSimulatorCalibrationCard;

// Shorthands for the type column of the rows. There is none for kViSession, because no row has
// that type.
constexpr IviCAttributeType kBoolean = IviCAttributeType::kViBoolean;
constexpr IviCAttributeType kInt32 = IviCAttributeType::kViInt32;
constexpr IviCAttributeType kReal64 = IviCAttributeType::kViReal64;
constexpr IviCAttributeType kString = IviCAttributeType::kViString;
// Default construction leaves the variant at its first alternative, std::monostate, so std::get_if
// finds no setter in it and DispatchSet answers kIviCAttributeReadOnly.
const AttributeSetCallback kReadOnly;

// The type and the callbacks are stated separately and must agree, since the compiler does not
// compare them. A row marked kInt32 with a ViReal64 getter would pass the type test of the ViInt32
// accessor, then fail std::get_if and be reported as write-only. A text row pairs kString with a
// buffer getter and, if it can be written, a ViConstString setter.
struct AttributeRow {
  ViAttr id;
  IviCAttributeType type;
  AttributeGetCallback getter;
  AttributeSetCallback setter;
};

// Families: G1/S1 driver-wide, G2/S2 per channel, G3 driver-wide text, G4 identity
// (also without a session), G5 a constant.
const AttributeRow kAttributeRows[] = {
    {IVI_ATTR_RANGE_CHECK, kBoolean,
     &GetDriverValue<Operation, &Operation::get_RangeCheck>,
     &SetDriverValue<Operation, &Operation::put_RangeCheck>},
    {IVI_ATTR_QUERY_INSTRUMENT_STATUS, kBoolean,
     &GetDriverValueCheckedAfter<Operation, &Operation::get_QueryInstrumentStatus>,
     &SetDriverValue<Operation, &Operation::put_QueryInstrumentStatus>},
    {IVI_ATTR_CACHE, kBoolean,
     &GetDriverValue<Operation, &Operation::get_Cache>,
     &SetDriverValue<Operation, &Operation::put_Cache>},
    {IVI_ATTR_SIMULATE, kBoolean,
     &GetDriverValue<Operation, &Operation::get_Simulate>,
     &SetDriverValue<Operation, &Operation::put_Simulate>},
    {IVI_ATTR_RECORD_COERCIONS, kBoolean,
     &GetDriverValue<Operation, &Operation::get_RecordCoercions>,
     &SetDriverValue<Operation, &Operation::put_RecordCoercions>},
    {IVI_ATTR_DRIVER_SETUP, kString,
     &GetDriverText<Operation, &Operation::get_DriverSetup>, kReadOnly},
    {IVI_ATTR_INTERCHANGE_CHECK, kBoolean,
     &GetDriverValue<Operation, &Operation::get_InterchangeCheck>,
     &SetDriverValue<Operation, &Operation::put_InterchangeCheck>},
    {IVI_ATTR_SPECIFIC_DRIVER_PREFIX, kString, &GetSpecificDriverPrefix, kReadOnly},
    {IVI_ATTR_IO_RESOURCE_DESCRIPTOR, kString,
     &GetDriverText<Operation, &Operation::get_IoResourceDescriptor>, kReadOnly},
    {IVI_ATTR_LOGICAL_NAME, kString,
     &GetDriverText<Operation, &Operation::get_LogicalName>, kReadOnly},
    {IVI_ATTR_SUPPORTED_INSTRUMENT_MODELS, kString,
     &GetIdentityText<&Identity::get_SupportedInstrumentModels>, kReadOnly},
    {IVI_ATTR_GROUP_CAPABILITIES, kString,
     &GetIdentityText<&Identity::get_GroupCapabilities>, kReadOnly},
    {IVI_ATTR_INSTRUMENT_FIRMWARE_REVISION, kString,
     &GetDriverText<Identity, &Identity::get_InstrumentFirmwareRevision>, kReadOnly},
    {IVI_ATTR_INSTRUMENT_MANUFACTURER, kString,
     &GetDriverText<Identity, &Identity::get_InstrumentManufacturer>, kReadOnly},
    {IVI_ATTR_INSTRUMENT_MODEL, kString,
     &GetDriverText<Identity, &Identity::get_InstrumentModel>, kReadOnly},
    {IVI_ATTR_SPECIFIC_DRIVER_VENDOR, kString,
     &GetIdentityText<&Identity::get_Vendor>, kReadOnly},
    {IVI_ATTR_SPECIFIC_DRIVER_DESCRIPTION, kString,
     &GetIdentityText<&Identity::get_Description>, kReadOnly},
    {IVI_ATTR_SPECIFIC_DRIVER_CLASS_SPEC_MAJOR_VERSION, kInt32,
     &GetIdentityValue<&Identity::get_SpecificationMajorVersion>, kReadOnly},
    {IVI_ATTR_SPECIFIC_DRIVER_CLASS_SPEC_MINOR_VERSION, kInt32,
     &GetIdentityValue<&Identity::get_SpecificationMinorVersion>, kReadOnly},
    {IVI_ATTR_SPECIFIC_DRIVER_REVISION, kString,
     &GetIdentityText<&Identity::get_Revision>, kReadOnly},

    {QORBRTDSIMULATOR_ATTR_BACKPLANE_FAILSAFE, kBoolean,
     &GetDriverValue<Root, &Root::get_BackplaneFailsafe>, kReadOnly},
    {QORBRTDSIMULATOR_ATTR_CHANNEL_COUNT, kInt32,
     &GetDriverValue<Channels, &Channels::get_Count>, kReadOnly},
    {QORBRTDSIMULATOR_ATTR_ENABLED, kBoolean,
     &GetChannelValue<Channel, &Channel::get_Enabled>,
     &SetChannelValue<Channel, &Channel::put_Enabled>},
    {QORBRTDSIMULATOR_ATTR_EU_CONVERSION, kInt32,
     &GetChannelValue<Channel, &Channel::get_EUConversion>,
     &SetChannelValue<Channel, &Channel::put_EUConversion>},
    {QORBRTDSIMULATOR_ATTR_LATCHED_OVER_CURRENT, kBoolean,
     &GetChannelValue<Channel, &Channel::get_LatchedOverCurrent>, kReadOnly},
    {QORBRTDSIMULATOR_ATTR_MEASURED_CURRENT, kReal64,
     &GetChannelValue<Channel, &Channel::get_MeasuredCurrent>, kReadOnly},
    {QORBRTDSIMULATOR_ATTR_MEASURED_RESISTANCE, kReal64,
     &GetChannelValue<Channel, &Channel::get_MeasuredResistance>, kReadOnly},
    {QORBRTDSIMULATOR_ATTR_OUTPUT, kReal64,
     &GetChannelValue<Channel, &Channel::get_Output>,
     &SetChannelValue<Channel, &Channel::put_Output>},
    {QORBRTDSIMULATOR_ATTR_OVER_CURRENT, kBoolean,
     &GetChannelValue<Channel, &Channel::get_OverCurrent>, kReadOnly},
    {QORBRTDSIMULATOR_ATTR_PRESET_MODE, kInt32,
     &GetChannelValue<Preset, &Preset::get_Mode>,
     &SetChannelValue<Preset, &Preset::put_Mode>},
    {QORBRTDSIMULATOR_ATTR_RTD_TYPE, kInt32,
     &GetChannelValue<Channel, &Channel::get_RTDType>,
     &SetChannelValue<Channel, &Channel::put_RTDType>},
    {QORBRTDSIMULATOR_ATTR_END_RESISTANCE, kReal64,
     &GetChannelValue<Ramp, &Ramp::get_EndResistance>,
     &SetChannelValue<Ramp, &Ramp::put_EndResistance>},
    {QORBRTDSIMULATOR_ATTR_RAMP_TIME, kReal64,
     &GetChannelValue<Ramp, &Ramp::get_RampTime>,
     &SetChannelValue<Ramp, &Ramp::put_RampTime>},
    {QORBRTDSIMULATOR_ATTR_TRIGGER_OUTPUT_LEVEL, kReal64,
     &GetChannelValue<Ramp, &Ramp::get_TriggerOutputLevel>,
     &SetChannelValue<Ramp, &Ramp::put_TriggerOutputLevel>},
    {QORBRTDSIMULATOR_ATTR_SERIAL_NUMBER, kString,
     &GetDriverText<Platform, &Platform::get_SerialNumber>, kReadOnly},
    {QORBRTDSIMULATOR_ATTR_TRIGGER_INPUT, kInt32,
     &GetDriverValue<Trigger, &Trigger::get_TriggerInput>,
     &SetDriverValue<Trigger, &Trigger::put_TriggerInput>},
    {QORBRTDSIMULATOR_ATTR_TRIGGER_OUTPUT, kInt32,
     &GetDriverValue<Trigger, &Trigger::get_TriggerOutput>,
     &SetDriverValue<Trigger, &Trigger::put_TriggerOutput>},
    {QORBRTDSIMULATOR_ATTR_TRIGGER_OUTPUT_REFERENCE_CHANNEL, kString,
     &GetDriverText<Trigger, &Trigger::get_TriggerOutputReferenceChannel>,
     &SetDriverValue<Trigger, &Trigger::put_TriggerOutputReferenceChannel>},
    {QORBRTDSIMULATOR_ATTR_CAL_MODE, kBoolean,
     &GetDriverValue<Calibration, &Calibration::get_CalMode>,
     &SetDriverValue<Calibration, &Calibration::put_CalMode>},
    {QORBRTDSIMULATOR_ATTR_BACKPLANE_CONNECTION_ENABLED, kBoolean,
     &GetDriverValue<Card, &Card::get_BackplaneConnectionEnabled>,
     &SetDriverValue<Card, &Card::put_BackplaneConnectionEnabled>},
    {QORBRTDSIMULATOR_ATTR_BACKPLANE_CONNECTION_CHANNEL, kString,
     &GetDriverText<Card, &Card::get_BackplaneConnectionChannel>,
     &SetDriverValue<Card, &Card::put_BackplaneConnectionChannel>},
    {QORBRTDSIMULATOR_ATTR_MODE, kInt32,
     &GetDriverValue<Root, &Root::get_Mode>,
     &SetDriverValue<Root, &Root::put_Mode>},
    {QORBRTDSIMULATOR_ATTR_DELAY, kInt32,
     &GetDriverValue<Root, &Root::get_Delay>,
     &SetDriverValue<Root, &Root::put_Delay>},
};

// Turns an accessor's C type into the tag stored in a row. The general form has no body, so a new
// accessor type needs its own specialisation here.
template <class T>
constexpr IviCAttributeType TypeOf();
template <>
constexpr IviCAttributeType TypeOf<ViBoolean>() { return IviCAttributeType::kViBoolean; }
template <>
constexpr IviCAttributeType TypeOf<ViInt32>() { return IviCAttributeType::kViInt32; }
template <>
constexpr IviCAttributeType TypeOf<ViReal64>() { return IviCAttributeType::kViReal64; }
template <>
constexpr IviCAttributeType TypeOf<ViSession>() { return IviCAttributeType::kViSession; }
// Text goes by ViConstString for reads as well as writes, although a read fills a ViChar buffer.
template <>
constexpr IviCAttributeType TypeOf<ViConstString>() { return IviCAttributeType::kViString; }

// The entry an accessor of type T may use, or the accessor's own error, recorded.
// The type is tested before the access.
template <class T>
ViStatus FindEntry(ViSession vi, ViAttr id, const IviCAttributeEntry** entry) {
  const CIviCAttributeMap& map = CIviCAttributeMap::Instance();
  *entry = map.Find(id);
  if (*entry == nullptr) return map.ReportError(vi, kIviCAttributeNotRecognized);
  // Reading IVI_ATTR_CACHE, a kBoolean row, through the ViInt32 accessor ends here, before its
  // getter is called. *entry is already set by then, so callers must go by the status and not by
  // the pointer.
  if ((*entry)->type != TypeOf<T>()) return map.ReportError(vi, kIviCWrongAttributeType);
  return VI_SUCCESS;
}

// Getter is named apart from T because a text getter takes no T*. Value is a single pointer for
// the value types, and the buffer size plus the buffer for text. These arguments are not tested
// here but left to the getter, so an unknown ID together with a null pointer gives the attribute
// error, not the null one.
template <class T, class Getter, class... Value>
ViStatus DispatchGet(ViSession vi, ViConstString repCap, ViAttr id, Value... value) {
  const IviCAttributeEntry* entry = nullptr;
  ViStatus status = FindEntry<T>(vi, id, &entry);
  if (status != VI_SUCCESS) return status;
  const Getter* getter = std::get_if<Getter>(&entry->getter);
  // std::get_if gives null when the variant holds another alternative, std::monostate included.
  // The second test catches a function pointer that is itself null.
  if (getter == nullptr || *getter == nullptr) {
    return CIviCAttributeMap::Instance().ReportError(vi, kIviCAttributeWriteOnly);
  }
  // repCap is passed on unread: driver-wide getters ignore it, and GetChannelValue resolves it to
  // the first selected channel.
  return (*getter)(vi, repCap, value...);
}

// Writing IVI_ATTR_LOGICAL_NAME as text matches kString, finds std::monostate and gives
// kIviCAttributeReadOnly. Writing it as ViInt32 gives kIviCWrongAttributeType instead, because
// FindEntry tests the type first.
template <class T>
ViStatus DispatchSet(ViSession vi, ViConstString repCap, ViAttr id, T value) {
  const IviCAttributeEntry* entry = nullptr;
  ViStatus status = FindEntry<T>(vi, id, &entry);
  if (status != VI_SUCCESS) return status;
  // Setters take a plain T for text too, so the callback type follows from T and needs no
  // parameter of its own, unlike in DispatchGet.
  const auto* setter = std::get_if<TypedAttributeSetter<T>>(&entry->setter);
  if (setter == nullptr || *setter == nullptr) {
    return CIviCAttributeMap::Instance().ReportError(vi, kIviCAttributeReadOnly);
  }
  return (*setter)(vi, repCap, value);
}

}  // namespace

// The constructor fills the map while the static is being initialised, so no caller sees it half
// filled. The const reference keeps callers from changing it later.
const CIviCAttributeMap& CIviCAttributeMap::Instance() {
  static const CIviCAttributeMap map;
  return map;
}

// Reads kAttributeRows once, so the first call of Instance() must come after this file's own
// constants are initialised.
void CIviCAttributeMap::RegisterAttributes() {
  for (const AttributeRow& row : kAttributeRows) {
    // emplace keeps the entry already present, so a second row with the same ID would be dropped
    // silently. IDs must be unique: with one repeated among the 43 rows, Size() would be 42 and no
    // longer equal kAttributes.
    entries_.emplace(row.id, IviCAttributeEntry{row.type, row.getter, row.setter});
  }
}

// The pointer refers into the map and is not the caller's to free. It stays valid because entries
// are neither added nor removed after construction.
const IviCAttributeEntry* CIviCAttributeMap::Find(ViAttr id) const {
  auto found = entries_.find(id);
  return found == entries_.end() ? nullptr : &found->second;
}

// The text is looked up from the status, so callers pass only the code. Nothing is stored in the
// map, which is why this can be const on the shared instance.
ViStatus CIviCAttributeMap::ReportError(ViSession vi, ViStatus status) const {
  return SetSessionError(vi, status, GetStatusMessage(status));
}

ViStatus DispatchGetAttribute(ViSession vi, ViConstString repCap, ViAttr id, ViBoolean* value) {
  return DispatchGet<ViBoolean, TypedAttributeGetter<ViBoolean>>(vi, repCap, id, value);
}
ViStatus DispatchGetAttribute(ViSession vi, ViConstString repCap, ViAttr id, ViInt32* value) {
  return DispatchGet<ViInt32, TypedAttributeGetter<ViInt32>>(vi, repCap, id, value);
}
ViStatus DispatchGetAttribute(ViSession vi, ViConstString repCap, ViAttr id, ViReal64* value) {
  return DispatchGet<ViReal64, TypedAttributeGetter<ViReal64>>(vi, repCap, id, value);
}
// With no kViSession row in the table, a call ends in FindEntry: a known ID gives
// kIviCWrongAttributeType, another one kIviCAttributeNotRecognized.
ViStatus DispatchGetAttribute(ViSession vi, ViConstString repCap, ViAttr id, ViSession* value) {
  return DispatchGet<ViSession, TypedAttributeGetter<ViSession>>(vi, repCap, id, value);
}
// The only read overload with two trailing arguments. Size and buffer reach the getter unchanged,
// and the copy rule is applied there.
ViStatus DispatchGetAttribute(ViSession vi, ViConstString repCap, ViAttr id, ViInt32 bufferSize,
                              ViChar* value) {
  return DispatchGet<ViConstString, StringAttributeGetter>(vi, repCap, id, bufferSize, value);
}
ViStatus DispatchSetAttribute(ViSession vi, ViConstString repCap, ViAttr id, ViBoolean value) {
  return DispatchSet<ViBoolean>(vi, repCap, id, value);
}
ViStatus DispatchSetAttribute(ViSession vi, ViConstString repCap, ViAttr id, ViInt32 value) {
  return DispatchSet<ViInt32>(vi, repCap, id, value);
}
// For QORBRTDSIMULATOR_ATTR_OUTPUT, the kReal64 row matches and SetChannelValue writes the value
// to every channel repCap selects, stopping at the first status other than VI_SUCCESS.
ViStatus DispatchSetAttribute(ViSession vi, ViConstString repCap, ViAttr id, ViReal64 value) {
  return DispatchSet<ViReal64>(vi, repCap, id, value);
}
// Ends in FindEntry for the same reason as the ViSession read.
ViStatus DispatchSetAttribute(ViSession vi, ViConstString repCap, ViAttr id, ViSession value) {
  return DispatchSet<ViSession>(vi, repCap, id, value);
}
// Two text rows have a setter, the trigger output reference channel and the backplane connection
// channel. The other kString rows give kIviCAttributeReadOnly.
ViStatus DispatchSetAttribute(ViSession vi, ViConstString repCap, ViAttr id, ViConstString value) {
  return DispatchSet<ViConstString>(vi, repCap, id, value);
}
