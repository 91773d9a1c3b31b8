/*
 * Reads and changes the settings of one channel through CardOperation and gives the channel its
 * ramp and preset objects. A typical method opens an operation under its own name, traces the
 * inputs, and lets Put or Get do the exchange with an opcode, the channel number and a field of
 * the channel's cached record. ConfigureTemperature and GetCoefficients build their exchanges
 * themselves, because they need two requests or several reply values. The session and the state
 * are shared with the ramp and the preset, which get the same name and number.
 */
#include "instrument/imp_rtd_simulator_channel.h"

#include "access/library_session.h"
#include "instrument/card_operation.h"
#include "instrument/imp_rtd_simulator_preset.h"
#include "instrument/imp_rtd_simulator_ramp.h"
#include "instrument/imp_rtd_simulator_state.h"

namespace {

// The card's operation codes for one channel; every request carries the channel number
// first.
enum ChannelOpcode : std::int32_t {
  kOpPutOutput = 0x000B0100,
  kOpGetOutput = 0x000B0101,
  kOpPutEnabled = 0x000B0102,
  kOpGetEnabled = 0x000B0103,
  // Used by both over-current getters; there is no separate code for the second flag.
  kOpGetOverCurrent = 0x000B0104,  // both flags, the latched and the present one
  kOpResetOverCurrent = 0x000B0106,
  kOpPutEUConversion = 0x000B0107,
  kOpGetEUConversion = 0x000B0108,
  kOpPutRTDType = 0x000B0109,
  kOpGetRTDType = 0x000B010A,
  // Read only; the coefficients have no write code in this list.
  kOpGetCoefficients = 0x000B010C,
  kOpGetMeasuredResistance = 0x000B010F,
  kOpGetMeasuredCurrent = 0x000B0110,
};

}  // namespace

// The name is copied, while the session and the state are only pointed to and must outlive the
// channel.
ImpRTDSimulatorChannel::ImpRTDSimulatorChannel(LibrarySession& sessionIn, ImpRTDSimulatorState& stateIn,
                                               const std::string& nameIn, std::int32_t number)
    : name(nameIn), channelNumber(number), session(&sessionIn), state(&stateIn) {
  using Self = LibRTDSimulatorChannel;
  // Each property calls back into this object through virtual base members, so the overrides in
  // this class run. The object must therefore stay at its address.
  Enabled = ReadWriteProperty<Self, bool>(this, &Self::get_Enabled, &Self::put_Enabled);
  Output = ReadWriteProperty<Self, double>(this, &Self::get_Output, &Self::put_Output);
  LatchedOverCurrent = ReadOnlyProperty<Self, bool>(this, &Self::get_LatchedOverCurrent);
  OverCurrent = ReadOnlyProperty<Self, bool>(this, &Self::get_OverCurrent);
  EUConversion = ReadWriteProperty<Self, std::int32_t>(this, &Self::get_EUConversion, &Self::put_EUConversion);
  RTDType = ReadWriteProperty<Self, std::int32_t>(this, &Self::get_RTDType, &Self::put_RTDType);
  MeasuredCurrent = ReadOnlyProperty<Self, double>(this, &Self::get_MeasuredCurrent);
  MeasuredResistance = ReadOnlyProperty<Self, double>(this, &Self::get_MeasuredResistance);
  // Built from the member name and number, which are already set at this point. If building the
  // preset then throws, the destructor does not run, but the unique_ptr member still frees the
  // ramp.
  ownedRamp = std::make_unique<ImpRTDSimulatorRamp>(sessionIn, stateIn, name, channelNumber);
  // The plain pointer is what users of the interface see; ownership stays with ownedRamp.
  ramp = ownedRamp.get();
  ownedPreset = std::make_unique<ImpRTDSimulatorPreset>(sessionIn, stateIn, name, channelNumber);
  preset = ownedPreset.get();
}

ImpRTDSimulatorChannel::~ImpRTDSimulatorChannel() {
  // The visible pointer is cleared before its object goes, so it never refers to a deleted ramp.
  // The explicit resets also delete the ramp before the preset, where plain member destruction
  // would take them in the opposite order.
  ramp = nullptr;
  ownedRamp.reset();
  preset = nullptr;
  ownedPreset.reset();
}

std::int32_t ImpRTDSimulatorChannel::put_Enabled(bool value) {
  CardOperation op(*session, *state, "ImpRTDSimulatorChannel::put_Enabled");
  op.Trace({op.Log().FormatBool("value", value)});
  // Passing the address of channelNumber makes this a request for one channel. InChannel names the
  // field of that channel's record that belongs to the setting, and get_Enabled must name the same
  // one.
  return op.Put(kOpPutEnabled, &channelNumber, value, InChannel(channelNumber, &RTDSimulatorChannel::Enabled));
}

std::int32_t ImpRTDSimulatorChannel::get_Enabled(bool* value) {
  CardOperation op(*session, *state, "ImpRTDSimulatorChannel::get_Enabled");
  op.Trace({});
  return op.Get(kOpGetEnabled, &channelNumber, value, InChannel(channelNumber, &RTDSimulatorChannel::Enabled));
}

// The value is passed on as given; neither a range test nor a unit conversion happens in this
// method.
std::int32_t ImpRTDSimulatorChannel::put_Output(double value) {
  CardOperation op(*session, *state, "ImpRTDSimulatorChannel::put_Output");
  op.Trace({op.Log().FormatDouble("value", value)});
  return op.Put(kOpPutOutput, &channelNumber, value, InChannel(channelNumber, &RTDSimulatorChannel::Output));
}

std::int32_t ImpRTDSimulatorChannel::get_Output(double* value) {
  CardOperation op(*session, *state, "ImpRTDSimulatorChannel::get_Output");
  op.Trace({});
  return op.Get(kOpGetOutput, &channelNumber, value, InChannel(channelNumber, &RTDSimulatorChannel::Output));
}

std::int32_t ImpRTDSimulatorChannel::get_LatchedOverCurrent(bool* value) {
  CardOperation op(*session, *state, "ImpRTDSimulatorChannel::get_LatchedOverCurrent");
  op.Trace({});
  // The request is the same as in get_OverCurrent. The two Get calls differ only in the record
  // field they name, so a wrong field here would mix up the latched and the present flag.
  return op.Get(kOpGetOverCurrent, &channelNumber, value,
                InChannel(channelNumber, &RTDSimulatorChannel::LatchedOverCurrent));
}

std::int32_t ImpRTDSimulatorChannel::get_OverCurrent(bool* value) {
  CardOperation op(*session, *state, "ImpRTDSimulatorChannel::get_OverCurrent");
  op.Trace({});
  // Names the present flag's field; the latched one belongs to the getter above.
  return op.Get(kOpGetOverCurrent, &channelNumber, value,
                InChannel(channelNumber, &RTDSimulatorChannel::OverCurrent));
}

// The unit is a plain number that this method does not check against a list of known units.
std::int32_t ImpRTDSimulatorChannel::put_EUConversion(std::int32_t unit) {
  CardOperation op(*session, *state, "ImpRTDSimulatorChannel::put_EUConversion");
  op.Trace({op.Log().FormatInt("Value", unit)});
  return op.Put(kOpPutEUConversion, &channelNumber, unit,
                InChannel(channelNumber, &RTDSimulatorChannel::EUConversion));
}

std::int32_t ImpRTDSimulatorChannel::get_EUConversion(std::int32_t* unit) {
  CardOperation op(*session, *state, "ImpRTDSimulatorChannel::get_EUConversion");
  op.Trace({});
  return op.Get(kOpGetEUConversion, &channelNumber, unit,
                InChannel(channelNumber, &RTDSimulatorChannel::EUConversion));
}

std::int32_t ImpRTDSimulatorChannel::put_RTDType(std::int32_t sensorType) {
  CardOperation op(*session, *state, "ImpRTDSimulatorChannel::put_RTDType");
  op.Trace({op.Log().FormatInt("Value", sensorType)});
  // Sends the sensor type alone and leaves the unit as it is; ConfigureTemperature sets both in
  // one operation.
  return op.Put(kOpPutRTDType, &channelNumber, sensorType, InChannel(channelNumber, &RTDSimulatorChannel::RTDType));
}

std::int32_t ImpRTDSimulatorChannel::get_RTDType(std::int32_t* sensorType) {
  CardOperation op(*session, *state, "ImpRTDSimulatorChannel::get_RTDType");
  op.Trace({});
  return op.Get(kOpGetRTDType, &channelNumber, sensorType, InChannel(channelNumber, &RTDSimulatorChannel::RTDType));
}

// A reading of the card, so it has a record field but no setter.
std::int32_t ImpRTDSimulatorChannel::get_MeasuredCurrent(double* milliamperes) {
  CardOperation op(*session, *state, "ImpRTDSimulatorChannel::get_MeasuredCurrent");
  op.Trace({});
  return op.Get(kOpGetMeasuredCurrent, &channelNumber, milliamperes,
                InChannel(channelNumber, &RTDSimulatorChannel::MeasuredCurrent));
}

std::int32_t ImpRTDSimulatorChannel::get_MeasuredResistance(double* ohms) {
  CardOperation op(*session, *state, "ImpRTDSimulatorChannel::get_MeasuredResistance");
  op.Trace({});
  return op.Get(kOpGetMeasuredResistance, &channelNumber, ohms,
                InChannel(channelNumber, &RTDSimulatorChannel::MeasuredResistance));
}

// Two exchanges; the unit goes out only after the card took the sensor type, and the
// cache takes both together. A warning of the first reply is not reported.
std::int32_t ImpRTDSimulatorChannel::ConfigureTemperature(std::int32_t sensorType, std::int32_t unit) {
  CardOperation op(*session, *state, "ImpRTDSimulatorChannel::ConfigureTemperature");
  op.Trace({op.Log().FormatInt("RTD_Type", sensorType), op.Log().FormatInt("EU_Conversion", unit)});
  if (op.CheckConnected()) {
    // Fetched once, ahead of both exchanges, and written only after they have succeeded.
    RTDSimulatorChannel* record = op.ChannelRecord(channelNumber);
    if (op.Exchange(kOpPutRTDType, Body("%4 %4", &channelNumber, &sensorType), Body("%4")) &&
        op.Exchange(kOpPutEUConversion, Body("%4 %4", &channelNumber, &unit), Body("%4"))) {
      // Reached only when both exchanges succeed. If the second one fails, both fields keep their
      // old values although the card has already taken the new type.
      record->RTDType = sensorType;
      record->EUConversion = unit;
    }
  }
  return op.Finish();
}

std::int32_t ImpRTDSimulatorChannel::GetCoefficients(std::vector<double>* coefficients) {
  CardOperation op(*session, *state, "ImpRTDSimulatorChannel::GetCoefficients");
  op.Trace({});
  // The reply is read into locals, so a failed exchange adds nothing to the caller's vector.
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;
  // The tests run from left to right and stop at the first failure, so the card is asked only when
  // connection, output and channel record are all in order. The record itself is not used further.
  if (op.CheckConnected() && op.CheckOutput(coefficients, "RTD") && op.ChannelRecord(channelNumber) != nullptr &&
      op.Exchange(kOpGetCoefficients, Body("%4", &channelNumber), Body("%4 %8 %8 %8", &a, &b, &c))) {
    // Appends and does not clear: a vector that comes in with two elements leaves with five, the
    // coefficients being the last three in the order a, b, c.
    coefficients->insert(coefficients->end(), {a, b, c});
  }
  return op.Finish();
}

std::int32_t ImpRTDSimulatorChannel::ResetOverCurrent() {
  CardOperation op(*session, *state, "ImpRTDSimulatorChannel::ResetOverCurrent");
  op.Trace({});
  if (op.CheckConnected()) op.ChannelRecord(channelNumber);
  // The request carries nothing but the channel number. No record field is named, so this method
  // itself does not touch the cached flags.
  return op.Act(kOpResetOverCurrent, &channelNumber);
}
