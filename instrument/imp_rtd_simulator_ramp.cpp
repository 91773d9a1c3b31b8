/*
 * Reads and writes one channel's end resistance, ramp time and trigger output level, singly or all
 * three through Configure. A constant entry describes each setting by its log names, request codes
 * and cache field, so the six accessors share two helpers and differ only in the entry they pass.
 * Single values go through CardOperation's Put and Get; Configure makes its own exchanges and then
 * writes the cache record itself.
 */
#include "instrument/imp_rtd_simulator_ramp.h"

#include "access/library_session.h"
#include "instrument/card_operation.h"

namespace {

using Lib = LibRTDSimulatorRamp;

// One ramp value: its operations' log names and codes and its cache field.
struct RampValue {
  // Both names are passed to CardOperation as the operation's name, so they have to follow any
  // renaming of the accessors.
  const char* putName;
  const char* getName;
  std::int32_t putCode;
  std::int32_t getCode;
  // A pointer to member: it names the field without naming a record, and the channel number
  // supplies the record later.
  double RTDSimulatorRamp::*field;
};

// Entries are filled by position: put name, get name, put code, get code, field. Swapping the two
// codes would still compile, but a write would then go out under the read code.
constexpr RampValue kEndResistance{"ImpRTDSimulatorRamp::put_EndResistance",
                                   "ImpRTDSimulatorRamp::get_EndResistance", 0x000B0111, 0x000B0112,
                                   &RTDSimulatorRamp::EndResistance};
constexpr RampValue kRampTime{"ImpRTDSimulatorRamp::put_RampTime",
                              "ImpRTDSimulatorRamp::get_RampTime", 0x000B0115, 0x000B0116,
                              &RTDSimulatorRamp::RampTime};
constexpr RampValue kTriggerOutputLevel{"ImpRTDSimulatorRamp::put_TriggerOutputLevel",
                                        "ImpRTDSimulatorRamp::get_TriggerOutputLevel", 0x000B0117,
                                        0x000B0118, &RTDSimulatorRamp::TriggerOutputLevel};

// The channel is taken by value, so its address stays valid for the whole call.
std::int32_t PutRamp(LibrarySession& session, ImpRTDSimulatorState& state, std::int32_t channel,
                     const RampValue& ramp, double value) {
  CardOperation op(session, state, ramp.putName);
  op.Trace({op.Log().FormatDouble("Value", value)});
  return op.Put(ramp.putCode, &channel, value,
                InChannel(channel, &RTDSimulatorChannel::ramp, ramp.field));
}

std::int32_t GetRamp(LibrarySession& session, ImpRTDSimulatorState& state, std::int32_t channel,
                     const RampValue& ramp, double* value) {
  CardOperation op(session, state, ramp.getName);
  op.Trace({});
  return op.Get(ramp.getCode, &channel, value,
                InChannel(channel, &RTDSimulatorChannel::ramp, ramp.field));
}

}  // namespace

ImpRTDSimulatorRamp::ImpRTDSimulatorRamp(LibrarySession& session, ImpRTDSimulatorState& state,
                                         const std::string& channelName, std::int32_t channelNumber)
    : name(channelName), channelNumber(channelNumber), session(&session), state(&state) {
  // Property reads and writes go through virtual base-class methods, and so reach the overrides
  // below.
  EndResistance = {this, &Lib::get_EndResistance, &Lib::put_EndResistance};
  RampTime = {this, &Lib::get_RampTime, &Lib::put_RampTime};
  TriggerOutputLevel = {this, &Lib::get_TriggerOutputLevel, &Lib::put_TriggerOutputLevel};
}

std::int32_t ImpRTDSimulatorRamp::put_EndResistance(double value) {
  return PutRamp(*session, *state, channelNumber, kEndResistance, value);
}

std::int32_t ImpRTDSimulatorRamp::get_EndResistance(double* value) {
  return GetRamp(*session, *state, channelNumber, kEndResistance, value);
}

std::int32_t ImpRTDSimulatorRamp::put_RampTime(double value) {
  return PutRamp(*session, *state, channelNumber, kRampTime, value);
}

std::int32_t ImpRTDSimulatorRamp::get_RampTime(double* value) {
  return GetRamp(*session, *state, channelNumber, kRampTime, value);
}

std::int32_t ImpRTDSimulatorRamp::put_TriggerOutputLevel(double value) {
  return PutRamp(*session, *state, channelNumber, kTriggerOutputLevel, value);
}

std::int32_t ImpRTDSimulatorRamp::get_TriggerOutputLevel(double* value) {
  return GetRamp(*session, *state, channelNumber, kTriggerOutputLevel, value);
}

// Three exchanges, each only after the one before succeeded; the cache takes the three
// values together once the card accepted the last, so it never holds half a ramp.
std::int32_t ImpRTDSimulatorRamp::Configure(double endResistance, double rampTime,
                                            double triggerLevel) {
  CardOperation op(*session, *state, "ImpRTDSimulatorRamp::Configure");
  op.Trace({op.Log().FormatDouble("endResistance", endResistance),
            op.Log().FormatDouble("rampTime", rampTime),
            op.Log().FormatDouble("triggerLevel", triggerLevel)});
  if (op.CheckConnected()) {
    // May be null when the cache has no record for this channel; the card is still configured
    // then, and only the cache write is skipped.
    RTDSimulatorChannel* record = op.ChannelRecord(channelNumber);
    std::int32_t channel = channelNumber;
    // The array order is the order of sending: 0x000B0111, 0x000B0115, then 0x000B0117.
    const struct {
      const RampValue& ramp;
      double value;
    } steps[] = {{kEndResistance, endResistance},
                 {kRampTime, rampTime},
                 {kTriggerOutputLevel, triggerLevel}};
    // The loop has no check of its own; it counts on Exchange doing nothing once an earlier step
    // has failed.
    for (const auto& step : steps) {
      // A local copy, because the request body takes the value by address.
      double wire = step.value;
      op.Exchange(step.ramp.putCode, Body("%4 %8", &channel, &wire), Body("%4"));
    }
    if (op.Ok() && record != nullptr) {
      // Member access binds tighter than the member pointer, so this picks the field named by
      // step.ramp.field out of record->ramp. The cached values are the requested ones, not values
      // read back.
      for (const auto& step : steps) record->ramp.*step.ramp.field = step.value;
    }
  }
  return op.Finish();
}
