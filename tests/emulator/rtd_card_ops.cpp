/*
 * Maps each opcode to its name, request format, reply format and handler. Operations on a single
 * field get their handler from a template whose arguments name the field and its limits; the
 * others point to handlers with logic of their own. A caller finds the row by opcode, decodes the
 * request by its format and calls the handler, which reads its arguments by position and adds the
 * reply values in the order of the reply format. The status the handler returns is the first item
 * of each reply format.
 */
#include "tests/emulator/rtd_card_ops.h"

#include <algorithm>

#include "tests/emulator/emu_reply.h"
#include "tests/emulator/rtd_card_handlers.h"

namespace emu {
namespace {

using namespace rtd;

using Coercion = bool (*)(double in, double& out);

// Handlers that store or report one field are made from these templates, so
// each such operation is one row of the table below and no code of its own.

template <double RtdChannelState::*F, Coercion C>
std::int32_t PutChannelReal(RtdCard& card, const RtdCardArgs& in, RtdCardArgs&) {
  // Channel numbers on the wire start at 1, so both 0 and a number above the channel count give
  // null here.
  RtdChannelState* ch = ChannelOf(card, in.Int(0));
  if (!ch) return kErrChannel;
  double v;
  // C is the template's coercion here, not the alias for RtdChannelState declared further down.
  // Only a NaN is refused, and the field then keeps its old value. Other values are clamped and
  // rounded: with CoerceResistance, 120000 is stored as 99999 and 12.3456 as 12.346, so a later
  // get can differ from what was put.
  if (!C(in.Real(1), v)) return kStatusBadArguments;
  ch->*F = v;
  return 0;
}

// Also serves measuredCurrent, which has no put row in the table: no card operation writes it, and
// tests set it through RtdCardModel::Modify.
template <double RtdChannelState::*F>
std::int32_t GetChannelReal(RtdCard& card, const RtdCardArgs& in, RtdCardArgs& out) {
  RtdChannelState* ch = ChannelOf(card, in.Int(0));
  if (!ch) return kErrChannel;
  out.AddReal(ch->*F);
  return 0;
}

// An enumeration value outside [Lo, Hi] is refused; settings that drive the
// hardware directly need calibration mode.
template <std::int32_t RtdChannelState::*F, std::int32_t Lo, std::int32_t Hi, bool NeedsCalMode>
std::int32_t PutChannelEnum(RtdCard& card, const RtdCardArgs& in, RtdCardArgs&) {
  // Calibration mode is checked before the channel, so outside it even a bad channel number
  // answers kErrNotCalMode. In the table only the two gain settings ask for it.
  if (NeedsCalMode && !card.state.calMode) return kErrNotCalMode;
  RtdChannelState* ch = ChannelOf(card, in.Int(0));
  if (!ch) return kErrChannel;
  std::int32_t v = in.Int(1);
  // Both bounds are valid values. Refusing instead of clamping keeps unknown codes out of the
  // field; SensorOf relies on that for rtdType, since it would treat an unknown type as the first
  // sensor in its list.
  if (v < Lo || v > Hi) return kErrMode;
  ch->*F = v;
  return 0;
}

// A raw converter value is held at the converter's range.
template <std::int32_t RtdChannelState::*F, std::int32_t Max>
std::int32_t PutChannelRaw(RtdCard& card, const RtdCardArgs& in, RtdCardArgs&) {
  if (!card.state.calMode) return kErrNotCalMode;
  RtdChannelState* ch = ChannelOf(card, in.Int(0));
  if (!ch) return kErrChannel;
  // Unlike the enumerations, an out-of-range value is accepted with status 0: for the DAC, 70000
  // is stored as 65535 and -5 as 0.
  ch->*F = std::clamp<std::int32_t>(in.Int(1), 0, Max);
  return 0;
}

// Reads enumerations and raw converter values alike, and needs no calibration mode even where the
// matching put does. The raw voltage and current have no put row.
template <std::int32_t RtdChannelState::*F>
std::int32_t GetChannelInt(RtdCard& card, const RtdCardArgs& in, RtdCardArgs& out) {
  RtdChannelState* ch = ChannelOf(card, in.Int(0));
  if (!ch) return kErrChannel;
  out.AddInt(ch->*F);
  return 0;
}

// Used for the enabled flag alone; the over-current question combines two flags and so has its own
// handler.
template <bool RtdChannelState::*F>
std::int32_t GetChannelFlag(RtdCard& card, const RtdCardArgs& in, RtdCardArgs& out) {
  RtdChannelState* ch = ChannelOf(card, in.Int(0));
  if (!ch) return kErrChannel;
  out.AddFlag(ch->*F);
  return 0;
}

// Does not look at whether a run is in progress, so trigger routing can change during one;
// SendSoftwareTrigger checks the input again at each trigger. The mode must stay fixed during a
// run, which is why PutMode is a separate handler.
template <std::int32_t RtdCardState::*F, std::int32_t Lo, std::int32_t Hi>
std::int32_t PutCardEnum(RtdCard& card, const RtdCardArgs& in, RtdCardArgs&) {
  std::int32_t v = in.Int(0);
  if (v < Lo || v > Hi) return kErrMode;
  card.state.*F = v;
  return 0;
}

// A channel number held by the card as a whole; 0 is "none" where allowed.
template <std::int32_t RtdCardState::*F, bool AllowNone>
std::int32_t PutCardChannel(RtdCard& card, const RtdCardArgs& in, RtdCardArgs&) {
  std::int32_t v = in.Int(0);
  // With AllowNone, 0 is stored without a lookup. Without it, 0 goes to ChannelOf like any other
  // number and is refused, so the backplane connection cannot be set to no channel. ChannelOf
  // serves purely as a range check here; the number itself is stored.
  if (!(AllowNone && v == 0) && !ChannelOf(card, v)) return kErrChannel;
  card.state.*F = v;
  return 0;
}

// Card-wide getters take no arguments and have nothing to refuse, so they report status 0 whatever
// state the card is in.
template <std::int32_t RtdCardState::*F>
std::int32_t GetCardInt(RtdCard& card, const RtdCardArgs&, RtdCardArgs& out) {
  out.AddInt(card.state.*F);
  return 0;
}

// Stores the flag with no precondition. Calibration mode is therefore entered without a password;
// the password is asked for only when set 0 is overwritten.
template <bool RtdCardState::*F>
std::int32_t PutCardFlag(RtdCard& card, const RtdCardArgs& in, RtdCardArgs&) {
  card.state.*F = in.Flag(0);
  return 0;
}

template <bool RtdCardState::*F>
std::int32_t GetCardFlag(RtdCard& card, const RtdCardArgs&, RtdCardArgs& out) {
  out.AddFlag(card.state.*F);
  return 0;
}

using C = RtdChannelState;
using S = RtdCardState;

// The largest codes are 2^16 - 1 = 65535 and 2^10 - 1 = 1023; PutChannelRaw clamps to them, with 0
// as the lower end.
constexpr std::int32_t kRawDacMax = 65535;      // 16-bit converter
constexpr std::int32_t kRawDigipotMax = 1023;   // 10-bit potentiometer

// Formats and handlers must agree by position. PutOutput's "%4 %8" is read as Int(0) for the
// channel and Real(1) for the value; GetCoefficients' "%4 %8 %8 %8" is the status followed by
// three AddReal calls. Flags go with %1, lists of reals with %a8 and text with %a1. Each reply
// format must begin with "%4", because RtdCardModel cuts off its first two characters before
// encoding the values.
const std::vector<RtdCardOp> kOperations = {
    // Card as a whole.
    {0x000B0001, "ChannelCount", "", "%4 %4", ChannelCount},
    {0x000B0020, "GetBackplaneFailsafe", "", "%4 %1", GetCardFlag<&S::backplaneFailsafe>},
    {0x000B010D, "PutMode", "%4", "%4", PutMode},
    {0x000B010E, "GetMode", "", "%4 %4", GetCardInt<&S::mode>},
    {0x000B0113, "Initiate", "", "%4", Initiate},
    {0x000B0114, "Abort", "", "%4", Abort},
    {0x000B0616, "PutDelay", "%4", "%4", PutDelay},
    {0x000B0617, "GetDelay", "", "%4 %4", GetCardInt<&S::delay>},
    // Channels.
    {0x000B0100, "PutOutput", "%4 %8", "%4", PutChannelReal<&C::output, CoerceResistance>},
    {0x000B0101, "GetOutput", "%4", "%4 %8", GetChannelReal<&C::output>},
    {0x000B0102, "PutEnabled", "%4 %1", "%4", PutEnabled},
    {0x000B0103, "GetEnabled", "%4", "%4 %1", GetChannelFlag<&C::enabled>},
    {0x000B0104, "GetOverCurrent", "%4", "%4 %1", GetOverCurrent},
    {0x000B0106, "ResetOverCurrent", "%4", "%4", ResetOverCurrent},
    {0x000B0107, "PutEUConversion", "%4 %4", "%4",
     PutChannelEnum<&C::unit, kUnitDegreeC, kUnitDegreeF, false>},
    {0x000B0108, "GetEUConversion", "%4", "%4 %4", GetChannelInt<&C::unit>},
    {0x000B0109, "PutRTDType", "%4 %4", "%4", PutChannelEnum<&C::rtdType, kTypeFirst, kTypeLast, false>},
    {0x000B010A, "GetRTDType", "%4", "%4 %4", GetChannelInt<&C::rtdType>},
    {0x000B010C, "GetCoefficients", "%4", "%4 %8 %8 %8", GetCoefficients},
    {0x000B010F, "GetMeasuredResistance", "%4", "%4 %8", GetMeasuredResistance},
    {0x000B0110, "GetMeasuredCurrent", "%4", "%4 %8", GetChannelReal<&C::measuredCurrent>},
    // Ramp and preset points.
    {0x000B0111, "PutEndResistance", "%4 %8", "%4", PutChannelReal<&C::endResistance, CoerceResistance>},
    {0x000B0112, "GetEndResistance", "%4", "%4 %8", GetChannelReal<&C::endResistance>},
    {0x000B0115, "PutRampTime", "%4 %8", "%4", PutChannelReal<&C::rampTime, CoerceRampTime>},
    {0x000B0116, "GetRampTime", "%4", "%4 %8", GetChannelReal<&C::rampTime>},
    {0x000B0117, "PutTriggerOutputLevel", "%4 %8", "%4",
     PutChannelReal<&C::triggerOutputLevel, CoerceResistance>},
    {0x000B0118, "GetTriggerOutputLevel", "%4", "%4 %8", GetChannelReal<&C::triggerOutputLevel>},
    {0x000B0119, "PutPresetMode", "%4 %4", "%4",
     PutChannelEnum<&C::presetMode, kPresetCyclic, kPresetEnd, false>},
    {0x000B011A, "GetPresetMode", "%4", "%4 %4", GetChannelInt<&C::presetMode>},
    {0x000B011B, "PutPresetPoints", "%4 %a8", "%4", PutPresetPoints},
    {0x000B011C, "GetPresetPoints", "%4", "%4 %a8", GetPresetPoints},
    // Trigger routing.
    {0x000B011D, "PutTriggerOutput", "%4", "%4",
     PutCardEnum<&S::triggerOutput, kTriggerOutputNone, kTriggerOutputLast>},
    {0x000B011E, "GetTriggerOutput", "", "%4 %4", GetCardInt<&S::triggerOutput>},
    {0x000B011F, "PutTriggerInput", "%4", "%4",
     PutCardEnum<&S::triggerInput, kTriggerInputSoftware, kTriggerInputLast>},
    {0x000B0120, "GetTriggerInput", "", "%4 %4", GetCardInt<&S::triggerInput>},
    {0x000B0121, "PutTriggerOutputReferenceChannel", "%4", "%4",
     PutCardChannel<&S::triggerReferenceChannel, true>},
    {0x000B0122, "GetTriggerOutputReferenceChannel", "", "%4 %4",
     GetCardInt<&S::triggerReferenceChannel>},
    {0x000B0123, "SendSoftwareTrigger", "", "%4", SendSoftwareTrigger},
    // Calibration.
    {0x000B0600, "PutCalMode", "%1", "%4", PutCardFlag<&S::calMode>},
    {0x000B0601, "GetCalMode", "", "%4 %1", GetCardFlag<&S::calMode>},
    {0x000B0602, "Load", "%4", "%4", LoadSet},
    {0x000B0603, "Save", "%4 %4", "%4", SaveSet},
    {0x000B0604, "ReadFile", "%4", "%4 %a1", ReadFile},
    {0x000B0605, "WriteFile", "%4 %4 %a1", "%4", WriteFile},
    {0x000B0606, "Write", "%4 %4 %8", "%4", WriteConstant},
    {0x000B0607, "Read", "%4 %4", "%4 %8", ReadConstant},
    // Calibration card: backplane bus and raw converter access.
    {0x000B0608, "PutBackplaneConnectionEnabled", "%1", "%4", PutCardFlag<&S::backplaneConnectionEnabled>},
    {0x000B0609, "GetBackplaneConnectionEnabled", "", "%4 %1", GetCardFlag<&S::backplaneConnectionEnabled>},
    {0x000B060A, "PutBackplaneConnectionChannel", "%4", "%4",
     PutCardChannel<&S::backplaneConnectionChannel, false>},
    {0x000B060B, "GetBackplaneConnectionChannel", "", "%4 %4", GetCardInt<&S::backplaneConnectionChannel>},
    {0x000B060C, "PutRawDac", "%4 %4", "%4", PutChannelRaw<&C::rawDac, kRawDacMax>},
    {0x000B060D, "GetRawDac", "%4", "%4 %4", GetChannelInt<&C::rawDac>},
    {0x000B060E, "PutRawDigipot", "%4 %4", "%4", PutChannelRaw<&C::rawDigipot, kRawDigipotMax>},
    {0x000B060F, "GetRawDigipot", "%4", "%4 %4", GetChannelInt<&C::rawDigipot>},
    {0x000B0610, "PutVoltageGain", "%4 %4", "%4", PutChannelEnum<&C::voltageGain, kGainX1, kGainX10, true>},
    {0x000B0611, "GetVoltageGain", "%4", "%4 %4", GetChannelInt<&C::voltageGain>},
    {0x000B0612, "PutCurrentGain", "%4 %4", "%4", PutChannelEnum<&C::currentGain, kGainX1, kGainX10, true>},
    {0x000B0613, "GetCurrentGain", "%4", "%4 %4", GetChannelInt<&C::currentGain>},
    {0x000B0614, "GetRawVoltage", "%4", "%4 %4", GetChannelInt<&C::rawVoltage>},
    {0x000B0615, "GetRawCurrent", "%4", "%4 %4", GetChannelInt<&C::rawCurrent>},
};

}  // namespace

// The table is const and lives as long as the program, so references and row pointers into it stay
// valid.
const std::vector<RtdCardOp>& RtdCardOperations() { return kOperations; }

// Null tells HandleCardOperation that the opcode is not one of the card's own, and it then returns
// no reply. The search takes the first match, so a second row with the same opcode would never be
// reached.
const RtdCardOp* FindRtdCardOperation(std::uint32_t opcode) {
  for (const RtdCardOp& op : kOperations) {
    if (op.opcode == opcode) return &op;
  }
  return nullptr;
}

}  // namespace emu
