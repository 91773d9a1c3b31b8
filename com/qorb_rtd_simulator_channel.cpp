/*
 * Carries the COM calls on one channel down to the implementation layer and turns the outcome into
 * an HRESULT. Most adaptors pass a lambda to Adapt, or to ReturnArray when the result is a list.
 * Both look the channel up by name, run the lambda on it and hand a QORBException to the driver
 * object to be mapped. The preset and ramp interfaces are served by this same object, and their
 * calls go on to the channel's preset and ramp parts. SetDriver must have attached a driver object
 * before any of this works, since both the lookup and the error mapping go through it.
 */
#include "com/qorb_rtd_simulator_channel.h"

#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "access/qorb_exception.h"
#include "access/status_codes.h"
#include "com/channel_arrays.h"
#include "com/channel_driver.h"
#include "framework/driver.h"
#include "framework/message_ids.h"
#include "instrument/lib_rtd_simulator.h"
#include "instrument/lib_rtd_simulator_channel.h"
#include "instrument/lib_rtd_simulator_channels.h"
#include "instrument/lib_rtd_simulator_preset.h"
#include "instrument/lib_rtd_simulator_ramp.h"
#include "platform/com_support/com_object.h"

// The preset and ramp rows are what get_Preset and get_Ramp depend on: both getters query this
// object for their interface, so without its row a getter would have nothing to return.
const ComInterfaceEntry* QORBRTDSimulatorChannel::InterfaceTable() {
  using Self = QORBRTDSimulatorChannel;
  static const ComInterfaceEntry table[] = {
      ComInterface<Self, ISupportErrorInfo>(),  // first: also answers IUnknown
      ComInterface<Self, IQORBRTDSimulatorChannel>(),
      ComInterface<Self, IQORBRTDSimulatorChannelPreset>(),
      ComInterface<Self, IQORBRTDSimulatorChannelRamp>(), ComInterfaceTableEnd()};
  return table;
}

// A new interface whose methods report errors needs an entry here as well as in InterfaceTable.
// The null entry ends the list and must stay last.
const IID* const* QORBRTDSimulatorChannel::ErrorInfoInterfaces() {
  static const IID* const list[] = {&__uuidof(IQORBRTDSimulatorChannel),
                                    &__uuidof(IQORBRTDSimulatorChannelPreset),
                                    &__uuidof(IQORBRTDSimulatorChannelRamp), nullptr};
  return list;
}

namespace {

const char* const* NoStaticNames() {
  static const char* const none[] = {""};
  return none;
}

}  // namespace

const RepCapDescriptor QORBRTDSimulatorChannel::kDescriptor = {
    "QORBRTDSimulatorChannel", &QORBRTDSimulatorChannel::CreateForTree, &NoStaticNames};

const std::string& QORBRTDSimulatorChannel::ClassName() {
  static const std::string name = "QORBRTDSimulatorChannel";
  return name;
}

// The result is a list holding a single null entry, not a null pointer, so a caller can read its
// first entry without a test.
const RepCapDescriptor* const* QORBRTDSimulatorChannel::GetRepCapDescriptors() const {
  static const RepCapDescriptor* const none[] = {nullptr};
  return none;
}

// The base class link and channelDriver_ change under one hold of the lock, so no call that takes
// the lock sees one set and the other stale. A driver that does not implement IChannelDriver
// leaves channelDriver_ null, just as detaching does, and DriverObject then throws.
void QORBRTDSimulatorChannel::SetDriver(CDriver* driver) {
  ComObjectLock hold(*this);
  CRepCap::SetDriver(driver);
  // Found once per attachment: a cast across the driver class's many bases costs more
  // than the rest of a simulated call.
  channelDriver_ = driver != nullptr ? dynamic_cast<IChannelDriver*>(driver) : nullptr;
}

// The std::logic_error is not a QORBException, so the handlers in Adapt and ReturnArray let it
// pass to the adaptor's caller.
IChannelDriver& QORBRTDSimulatorChannel::DriverObject() const {
  if (channelDriver_ == nullptr) throw std::logic_error("a channel belongs to a driver object");
  return *channelDriver_;
}

// The pointer still belongs to the layer's channel collection; the adaptors use it for one call
// and do not keep it. An unknown name becomes an exception, so callers need no null test, and
// because they call this inside their try block it is mapped like an error from the layer.
LibRTDSimulatorChannel* QORBRTDSimulatorChannel::GetImpChannel() {
  LibRTDSimulatorChannel* channel =
      DriverObject().GetImpRoot()->channels->Item.Get(GetPhysicalName());
  if (channel == nullptr) throw QORBException(kIviUnknownNameInSelector, std::string());
  return channel;
}

// Success and failure leave by the same return: a call that does not throw reports the record as
// it was first built, a QORBException replaces it. The copy is needed because the report is made
// after the handler has ended. Other exception types are not caught here.
template <class Call>
HRESULT QORBRTDSimulatorChannel::Adapt(Call call) {
  QORBException record;
  try {
    call(*GetImpChannel());
  } catch (const QORBException& e) {
    record = e;
  }
  return DriverObject().ReportException(record);
}

// The list is filled first, the new array built next, and the caller's array replaced last, so a
// failure in an earlier step returns with the caller's array untouched. Unlike Adapt, a successful
// layer call is not reported to the driver object; the result is then that of the array steps.
template <class Fill>
HRESULT QORBRTDSimulatorChannel::ReturnArray(SAFEARRAY** callerArray, Fill fill) {
  std::vector<double> values;
  try {
    fill(*GetImpChannel(), &values);
  } catch (const QORBException& e) {
    return DriverObject().ReportException(e);  // no array made, the caller's kept
  }
  ComSafeArray array = NewDoubleVector(values.size());
  if (array.Get() == nullptr) return ReportError(kMsgOutOfMemory);
  const HRESULT hr = PutDoubles(array.Get(), values);
  if (FAILED(hr)) return hr;  // the new array goes with its owner
  return ReplaceCallerArray(callerArray, std::move(array));
}

// --- Adaptors ------------------------------------------------------------------------
// Outputs are read into locals that start at 0 and stored only when the implementation
// call returned, so a failed call leaves them as the entry body cleared them.

namespace {

// VARIANT_TRUE is -1 with all bits set, whereas a plain conversion of true would give 1, which
// fails a client's comparison with VARIANT_TRUE.
VARIANT_BOOL FlagOut(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }
// Any nonzero value counts as true, so a client that passes 1 gets the same effect as one that
// passes -1.
bool FlagIn(VARIANT_BOOL value) { return value != 0; }

}  // namespace

HRESULT QORBRTDSimulatorChannel::IQORBRTDSimulatorChannel_ConfigureTemperature(
    QORBRTDSimulatorRTDTypeEnum RTDType, QORBRTDSimulatorEUConversionEnum EUConversion) {
  // Capturing by reference is sound because Adapt runs the lambda before it returns, while the
  // parameters are still alive.
  return Adapt([&](LibRTDSimulatorChannel& channel) {
    channel.ConfigureTemperature(RTDType, EUConversion);
  });
}

HRESULT QORBRTDSimulatorChannel::IQORBRTDSimulatorChannel_GetCoefficients(SAFEARRAY** RTD) {
  return ReturnArray(RTD, [](LibRTDSimulatorChannel& channel, std::vector<double>* values) {
    channel.GetCoefficients(values);
  });
}

HRESULT QORBRTDSimulatorChannel::IQORBRTDSimulatorChannel_ResetOverCurrent() {
  return Adapt([](LibRTDSimulatorChannel& channel) { channel.ResetOverCurrent(); });
}

HRESULT QORBRTDSimulatorChannel::IQORBRTDSimulatorChannel_get_Enabled(VARIANT_BOOL* Val) {
  return Adapt([&](LibRTDSimulatorChannel& channel) {
    // The layer writes a C++ bool but Val points to a 16-bit VARIANT_BOOL, so the value needs a
    // local of its own type and a conversion.
    bool value = false;
    channel.get_Enabled(&value);
    *Val = FlagOut(value);
  });
}

HRESULT QORBRTDSimulatorChannel::IQORBRTDSimulatorChannel_put_Enabled(VARIANT_BOOL val) {
  return Adapt([&](LibRTDSimulatorChannel& channel) { channel.put_Enabled(FlagIn(val)); });
}

HRESULT QORBRTDSimulatorChannel::IQORBRTDSimulatorChannel_get_EUConversion(
    QORBRTDSimulatorEUConversionEnum* Val) {
  return Adapt([&](LibRTDSimulatorChannel& channel) {
    // The layer writes a 32-bit integer, hence the local. The cast below does not check that the
    // number is a named enumeration value.
    std::int32_t value = 0;
    channel.get_EUConversion(&value);
    *Val = static_cast<QORBRTDSimulatorEUConversionEnum>(value);
  });
}

HRESULT QORBRTDSimulatorChannel::IQORBRTDSimulatorChannel_put_EUConversion(
    QORBRTDSimulatorEUConversionEnum val) {
  // No range check is made here; the number goes down as given, and a QORBException from the layer
  // comes back through Adapt.
  return Adapt([&](LibRTDSimulatorChannel& channel) { channel.put_EUConversion(val); });
}

HRESULT QORBRTDSimulatorChannel::IQORBRTDSimulatorChannel_get_LatchedOverCurrent(
    VARIANT_BOOL* Val) {
  return Adapt([&](LibRTDSimulatorChannel& channel) {
    bool value = false;
    channel.get_LatchedOverCurrent(&value);
    *Val = FlagOut(value);
  });
}

HRESULT QORBRTDSimulatorChannel::IQORBRTDSimulatorChannel_get_MeasuredCurrent(double* Val) {
  return Adapt([&](LibRTDSimulatorChannel& channel) {
    double value = 0.0;
    channel.get_MeasuredCurrent(&value);
    *Val = value;
  });
}

HRESULT QORBRTDSimulatorChannel::IQORBRTDSimulatorChannel_get_MeasuredResistance(double* Val) {
  return Adapt([&](LibRTDSimulatorChannel& channel) {
    double value = 0.0;
    channel.get_MeasuredResistance(&value);
    *Val = value;
  });
}

HRESULT QORBRTDSimulatorChannel::IQORBRTDSimulatorChannel_get_Output(double* Val) {
  return Adapt([&](LibRTDSimulatorChannel& channel) {
    double value = 0.0;
    channel.get_Output(&value);
    *Val = value;
  });
}

HRESULT QORBRTDSimulatorChannel::IQORBRTDSimulatorChannel_put_Output(double val) {
  return Adapt([&](LibRTDSimulatorChannel& channel) { channel.put_Output(val); });
}

HRESULT QORBRTDSimulatorChannel::IQORBRTDSimulatorChannel_get_OverCurrent(VARIANT_BOOL* Val) {
  return Adapt([&](LibRTDSimulatorChannel& channel) {
    bool value = false;
    channel.get_OverCurrent(&value);
    *Val = FlagOut(value);
  });
}

// Needs neither the layer nor a driver object. The client gets a counted reference to this same
// channel object, so holding the preset interface keeps the channel object alive and must be ended
// with Release.
HRESULT QORBRTDSimulatorChannel::IQORBRTDSimulatorChannel_get_Preset(
    IQORBRTDSimulatorChannelPreset** Val) {
  return QueryInterface(__uuidof(IQORBRTDSimulatorChannelPreset), reinterpret_cast<void**>(Val));
}

HRESULT QORBRTDSimulatorChannel::IQORBRTDSimulatorChannel_get_RTDType(
    QORBRTDSimulatorRTDTypeEnum* Val) {
  return Adapt([&](LibRTDSimulatorChannel& channel) {
    std::int32_t value = 0;
    channel.get_RTDType(&value);
    *Val = static_cast<QORBRTDSimulatorRTDTypeEnum>(value);
  });
}

HRESULT QORBRTDSimulatorChannel::IQORBRTDSimulatorChannel_put_RTDType(
    QORBRTDSimulatorRTDTypeEnum val) {
  return Adapt([&](LibRTDSimulatorChannel& channel) { channel.put_RTDType(val); });
}

// Works as get_Preset does: another interface of this object, with its own reference for the
// client to release.
HRESULT QORBRTDSimulatorChannel::IQORBRTDSimulatorChannel_get_Ramp(
    IQORBRTDSimulatorChannelRamp** Val) {
  return QueryInterface(__uuidof(IQORBRTDSimulatorChannelRamp), reinterpret_cast<void**>(Val));
}

HRESULT QORBRTDSimulatorChannel::IQORBRTDSimulatorChannelPreset_GetPresetPoints(
    SAFEARRAY** PresetPoints) {
  return ReturnArray(PresetPoints,
                     [](LibRTDSimulatorChannel& channel, std::vector<double>* values) {
                       channel.preset->GetPresetPoints(values);
                     });
}

// The caller's array is copied into a vector before the channel is looked up, so an unreadable
// array returns its own HRESULT and the layer is never called. PresetPoints itself must not be
// null, as it is dereferenced here. Only the array pointer is passed on, so the caller's variable
// cannot be replaced.
HRESULT QORBRTDSimulatorChannel::IQORBRTDSimulatorChannelPreset_PutPresetPoints(
    SAFEARRAY** PresetPoints) {
  std::vector<double> points;
  const HRESULT hr = ReadDoubleArray(*PresetPoints, &points);
  if (FAILED(hr)) return hr;
  return Adapt([&](LibRTDSimulatorChannel& channel) { channel.preset->PutPresetPoints(points); });
}

HRESULT QORBRTDSimulatorChannel::IQORBRTDSimulatorChannelPreset_get_Mode(
    QORBRTDSimulatorPresetModeEnum* Val) {
  return Adapt([&](LibRTDSimulatorChannel& channel) {
    std::int32_t value = 0;
    channel.preset->get_Mode(&value);
    *Val = static_cast<QORBRTDSimulatorPresetModeEnum>(value);
  });
}

HRESULT QORBRTDSimulatorChannel::IQORBRTDSimulatorChannelPreset_put_Mode(
    QORBRTDSimulatorPresetModeEnum val) {
  return Adapt([&](LibRTDSimulatorChannel& channel) { channel.preset->put_Mode(val); });
}

HRESULT QORBRTDSimulatorChannel::IQORBRTDSimulatorChannelRamp_Configure(double EndResistance,
                                                                        double RampTime,
                                                                        double TriggerOutputLevel) {
  // All three values go down in one layer call. They are all doubles, so the compiler would not
  // notice a swapped order: end resistance, ramp time, trigger output level.
  return Adapt([&](LibRTDSimulatorChannel& channel) {
    channel.ramp->Configure(EndResistance, RampTime, TriggerOutputLevel);
  });
}

HRESULT QORBRTDSimulatorChannel::IQORBRTDSimulatorChannelRamp_get_EndResistance(double* Val) {
  return Adapt([&](LibRTDSimulatorChannel& channel) {
    double value = 0.0;
    channel.ramp->get_EndResistance(&value);
    *Val = value;
  });
}

HRESULT QORBRTDSimulatorChannel::IQORBRTDSimulatorChannelRamp_put_EndResistance(double val) {
  return Adapt([&](LibRTDSimulatorChannel& channel) { channel.ramp->put_EndResistance(val); });
}

HRESULT QORBRTDSimulatorChannel::IQORBRTDSimulatorChannelRamp_get_RampTime(double* Val) {
  return Adapt([&](LibRTDSimulatorChannel& channel) {
    double value = 0.0;
    channel.ramp->get_RampTime(&value);
    *Val = value;
  });
}

HRESULT QORBRTDSimulatorChannel::IQORBRTDSimulatorChannelRamp_put_RampTime(double val) {
  return Adapt([&](LibRTDSimulatorChannel& channel) { channel.ramp->put_RampTime(val); });
}

HRESULT QORBRTDSimulatorChannel::IQORBRTDSimulatorChannelRamp_get_TriggerOutputLevel(double* Val) {
  return Adapt([&](LibRTDSimulatorChannel& channel) {
    double value = 0.0;
    channel.ramp->get_TriggerOutputLevel(&value);
    *Val = value;
  });
}

// As in the other put adaptors, the value is passed on unchanged, and if the ramp part throws a
// QORBException the client receives the HRESULT that the driver object's ReportException returns.
HRESULT QORBRTDSimulatorChannel::IQORBRTDSimulatorChannelRamp_put_TriggerOutputLevel(double val) {
  return Adapt([&](LibRTDSimulatorChannel& channel) { channel.ramp->put_TriggerOutputLevel(val); });
}
