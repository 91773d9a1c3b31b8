/*
 * Sets and reads the card's backplane connection and its channels' raw converter values and gain
 * selections, with one CardOperation per call. The raw and gain methods only pick a ChannelValue
 * entry and pass it to PutChannelValue or GetChannelValue, which turn the channel name into a
 * number and exchange it with the card. The enabled flag goes through Put and Get together with a
 * field of the cached calibration settings, while the other values name no cache field. Code that
 * builds its own exchange traces first, then tests the connection, and returns what Finish
 * reports.
 */
#include "instrument/imp_rtd_simulator_calibration_card.h"

#include "access/library_session.h"
#include "access/status_codes.h"
#include "instrument/card_operation.h"

namespace {

using Lib = LibRTDSimulatorCalibrationCard;

// The backplane bus reaches the card's first eight channels only; 0 names none of them.
constexpr std::int32_t kLastBackplaneChannel = 8;
// Answer of get_BackplaneConnectionChannel in simulation, where that getter makes no exchange.
constexpr const char* kSimulatedChannel = "CH0";

// How a per-channel getter hands its value over: raw values go straight into the
// caller's variable (a reply without one leaves it alone); gain selections read into a
// zero and reach the caller only on success.
enum class Readback { Direct, ViaZero };

// One per-channel raw value or gain selection.
struct ChannelValue {
  // Passed to CardOperation as the operation's name. An entry with a null name must not reach
  // PutChannelValue, and no put method here passes one.
  const char* putName;  // null: the card only reports it
  const char* getName;
  // In the writable entries the read code is the write code plus one, as with 0x000B060C and
  // 0x000B060D. The read-only entries hold 0 here, which is not sent because no put method uses
  // them.
  std::int32_t putCode;
  std::int32_t getCode;
  // Name of the caller's output argument, handed to CheckOutput with the pointer. It matches the
  // parameter name in the public getter, so the two have to change together.
  const char* parameter;
  Readback readback;
};

// Raw values travel as 32-bit integers in both directions; this code neither scales them nor tests
// their range.
constexpr ChannelValue kRawDac{"ImpRTDSimulatorCalibrationCard::put_RawDac",
                               "ImpRTDSimulatorCalibrationCard::get_RawDac",
                               0x000B060C,
                               0x000B060D,
                               "data",
                               Readback::Direct};
constexpr ChannelValue kRawDigipot{"ImpRTDSimulatorCalibrationCard::put_RawDigipot",
                                   "ImpRTDSimulatorCalibrationCard::get_RawDigipot",
                                   0x000B060E,
                                   0x000B060F,
                                   "data",
                                   Readback::Direct};
// Read through a zeroed local, so a failed exchange leaves the gain the caller already had in
// place.
constexpr ChannelValue kVoltageGain{"ImpRTDSimulatorCalibrationCard::put_VoltageGain",
                                    "ImpRTDSimulatorCalibrationCard::get_VoltageGain",
                                    0x000B0610,
                                    0x000B0611,
                                    "gain",
                                    Readback::ViaZero};
constexpr ChannelValue kCurrentGain{"ImpRTDSimulatorCalibrationCard::put_CurrentGain",
                                    "ImpRTDSimulatorCalibrationCard::get_CurrentGain",
                                    0x000B0612,
                                    0x000B0613,
                                    "gain",
                                    Readback::ViaZero};
// Has no write side, so putName is null and putCode 0; a put method would need both filled in
// first.
constexpr ChannelValue kRawVoltage{nullptr, "ImpRTDSimulatorCalibrationCard::get_RawVoltage",
                                   0,       0x000B0614,
                                   "data",  Readback::Direct};
constexpr ChannelValue kRawCurrent{nullptr, "ImpRTDSimulatorCalibrationCard::get_RawCurrent",
                                   0,       0x000B0615,
                                   "data",  Readback::Direct};

// Neither the channel nor the value is logged.
std::int32_t PutChannelValue(LibrarySession& session, ImpRTDSimulatorState& state,
                             const ChannelValue& item, const std::string& channelName,
                             std::int32_t value) {
  CardOperation op(session, state, item.putName);
  op.Trace({});
  if (op.CheckConnected()) {
    std::int32_t channel = 0;
    // The card addresses a channel by number, so the name is resolved before the request is built.
    // A nonzero result is itself the status that goes to Fail.
    const std::int32_t found = state.FindChannelNumber(channelName, &channel);
    if (found != 0) op.Fail(found);
    // The request holds the channel number first and the value second; swapping the two pointers
    // would still fit the format but address the wrong channel.
    op.Exchange(item.putCode, Body("%4 %4", &channel, &value), Body("%4"));
  }
  return op.Finish();
}

// Serves all six per-channel getters; the entry supplies the name, the code and the way the value
// is handed over.
std::int32_t GetChannelValue(LibrarySession& session, ImpRTDSimulatorState& state,
                             const ChannelValue& item, const std::string& channelName,
                             std::int32_t* output) {
  CardOperation op(session, state, item.getName);
  op.Trace({});
  // The output test comes before anything touches the caller's variable, and it is skipped when
  // the connection test has already failed.
  if (op.CheckConnected() && op.CheckOutput(output, item.parameter)) {
    std::int32_t channel = 0;
    const std::int32_t found = state.FindChannelNumber(channelName, &channel);
    if (found != 0) op.Fail(found);
    if (item.readback == Readback::Direct) {
      // The reply has two fields but only one variable: the first %4 gets no pointer here, and
      // output takes the second.
      op.Exchange(item.getCode, Body("%4", &channel), Body("%4 %4", output));
    } else {
      std::int32_t value = 0;
      // With 7 in the caller's variable, a failed exchange leaves the 7, while a successful reply
      // of 2 replaces it with 2.
      if (op.Exchange(item.getCode, Body("%4", &channel), Body("%4 %4", &value))) *output = value;
    }
  }
  return op.Finish();
}

}  // namespace

// Keeps plain pointers to both arguments and owns neither, so the session and the state must
// outlive this object.
ImpRTDSimulatorCalibrationCard::ImpRTDSimulatorCalibrationCard(LibrarySession& session,
                                                               ImpRTDSimulatorState& state)
    : session(&session), state(&state) {
  // The properties are bound to the base class members. Those are virtual, so a call through a
  // property still ends in the overrides below.
  BackplaneConnectionEnabled = {this, &Lib::get_BackplaneConnectionEnabled,
                                &Lib::put_BackplaneConnectionEnabled};
  BackplaneConnectionChannel = {this, &Lib::get_BackplaneConnectionChannel,
                                &Lib::put_BackplaneConnectionChannel};
}

std::int32_t ImpRTDSimulatorCalibrationCard::put_BackplaneConnectionEnabled(bool enable) {
  CardOperation op(*session, *state,
                   "ImpRTDSimulatorCalibrationCard::put_BackplaneConnectionEnabled");
  op.Trace({op.Log().FormatBool("enable", enable)});
  // The null pointer stands where the channel methods pass their channel number, as this setting
  // belongs to the whole card. InState names the cached field that goes with it.
  return op.Put(0x000B0608, nullptr, enable,
                InState(&ImpRTDSimulatorState::calibration,
                        &RTDSimulatorCalibration::BackplaneConnectionEnabled));
}

std::int32_t ImpRTDSimulatorCalibrationCard::get_BackplaneConnectionEnabled(bool* enable) {
  CardOperation op(*session, *state,
                   "ImpRTDSimulatorCalibrationCard::get_BackplaneConnectionEnabled");
  op.Trace({});
  // Names the same cached field as the setter, so both sides work on one value; pointing them at
  // different fields would split the setting in two.
  return op.Get(0x000B0609, nullptr, enable,
                InState(&ImpRTDSimulatorState::calibration,
                        &RTDSimulatorCalibration::BackplaneConnectionEnabled),
                "enable");
}

// Takes a channel name but sends a number. Unlike the raw and gain setters, it logs the name.
std::int32_t ImpRTDSimulatorCalibrationCard::put_BackplaneConnectionChannel(
    const std::string& channel) {
  CardOperation op(*session, *state,
                   "ImpRTDSimulatorCalibrationCard::put_BackplaneConnectionChannel");
  op.Trace({op.Log().FormatString("channel", channel)});
  if (op.CheckConnected()) {
    std::int32_t number = 0;
    const std::int32_t found = state->FindChannelNumber(channel, &number);
    if (found != 0) op.Fail(found);
    op.Exchange(0x000B060A, Body("%4", &number), Body("%4"));
  }
  return op.Finish();
}

// There is no "none" here: the card must name one of the backplane channels.
std::int32_t ImpRTDSimulatorCalibrationCard::get_BackplaneConnectionChannel(std::string* channel) {
  CardOperation op(*session, *state,
                   "ImpRTDSimulatorCalibrationCard::get_BackplaneConnectionChannel");
  op.Trace({});
  if (op.CheckConnected() && op.CheckOutput(channel, "channel")) {
    // Emptied before anything can fail further on, so a caller who ignores the status sees an
    // empty text and not an old channel name. CheckOutput has to come first because this line uses
    // the pointer.
    channel->clear();
    // Simulation is decided here, before the exchange, so the fixed name skips both the card and
    // the range test below.
    if (session->GetSimulate()) {
      *channel = kSimulatedChannel;
    } else {
      std::int32_t number = 0;
      if (op.Exchange(0x000B060B, Body(""), Body("%4 %4", &number))) {
        // The name is looked up into a local, so a channel rejected below never shows up in the
        // caller's text.
        std::string name;
        std::int32_t found = state->FindChannelName(number, &name);
        // A channel can have a name and still lie outside the backplane's reach. If the card
        // answers 9 and the lookup finds a name for it, found is 0 but 9 > 8, so the result
        // becomes kIviUnknownChannelName; an answer of 8 passes. A lookup error is kept as it is.
        if (found == 0 && number > kLastBackplaneChannel) found = kIviUnknownChannelName;
        if (found != 0) {
          op.Fail(found);
        } else {
          *channel = name;
        }
      }
    }
  }
  return op.Finish();
}

// No connection or name test is made here; PutChannelValue does both for the raw and gain setters.
std::int32_t ImpRTDSimulatorCalibrationCard::put_RawDac(std::string channelName,
                                                        std::int32_t value) {
  return PutChannelValue(*session, *state, kRawDac, channelName, value);
}

// The pointer is passed on untested, because GetChannelValue checks it before use.
std::int32_t ImpRTDSimulatorCalibrationCard::get_RawDac(std::string channelName,
                                                        std::int32_t* data) {
  return GetChannelValue(*session, *state, kRawDac, channelName, data);
}

std::int32_t ImpRTDSimulatorCalibrationCard::put_RawDigipot(std::string channelName,
                                                            std::int32_t value) {
  return PutChannelValue(*session, *state, kRawDigipot, channelName, value);
}

std::int32_t ImpRTDSimulatorCalibrationCard::get_RawDigipot(std::string channelName,
                                                            std::int32_t* data) {
  return GetChannelValue(*session, *state, kRawDigipot, channelName, data);
}

std::int32_t ImpRTDSimulatorCalibrationCard::put_VoltageGain(std::string channelName,
                                                             std::int32_t gain) {
  return PutChannelValue(*session, *state, kVoltageGain, channelName, gain);
}

// Differs from the raw getters only through its entry, whose ViaZero readback protects the
// caller's variable on failure.
std::int32_t ImpRTDSimulatorCalibrationCard::get_VoltageGain(std::string channelName,
                                                             std::int32_t* gain) {
  return GetChannelValue(*session, *state, kVoltageGain, channelName, gain);
}

std::int32_t ImpRTDSimulatorCalibrationCard::put_CurrentGain(std::string channelName,
                                                             std::int32_t gain) {
  return PutChannelValue(*session, *state, kCurrentGain, channelName, gain);
}

std::int32_t ImpRTDSimulatorCalibrationCard::get_CurrentGain(std::string channelName,
                                                             std::int32_t* gain) {
  return GetChannelValue(*session, *state, kCurrentGain, channelName, gain);
}

// A reading without a setter; each call asks the card anew, as no cached field is involved.
std::int32_t ImpRTDSimulatorCalibrationCard::get_RawVoltage(std::string channelName,
                                                            std::int32_t* data) {
  return GetChannelValue(*session, *state, kRawVoltage, channelName, data);
}

std::int32_t ImpRTDSimulatorCalibrationCard::get_RawCurrent(std::string channelName,
                                                            std::int32_t* data) {
  return GetChannelValue(*session, *state, kRawCurrent, channelName, data);
}
