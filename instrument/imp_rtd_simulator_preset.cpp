/*
 * Moves one channel's preset mode and preset points between the caller and the card. The mode goes
 * through CardOperation's Put and Get, which are handed the matching field of the channel's cache
 * record. The points travel as a counted array of doubles in a direct exchange and are not cached.
 * The same count limits apply before sending and after receiving.
 */
#include "instrument/imp_rtd_simulator_preset.h"

#include "access/library_session.h"
#include "access/status_codes.h"
#include "instrument/card_operation.h"
#include "instrument/reply_block.h"

namespace {

// Both bounds are included: 2 and 10 points pass, 1 and 11 do not.
bool CountInRange(std::size_t count) {
  return count >= ImpRTDSimulatorPreset::MinPresetPoints &&
         count <= ImpRTDSimulatorPreset::MaxPresetPoints;
}

}  // namespace

ImpRTDSimulatorPreset::ImpRTDSimulatorPreset(LibrarySession& session, ImpRTDSimulatorState& state,
                                             const std::string& channelName,
                                             std::int32_t channelNumber)
    : name(channelName), channelNumber(channelNumber), session(&session), state(&state) {
  // Ties the property to this object and to base-class method pointers; the methods are virtual,
  // so calls land in the overrides below.
  Mode = {this, &LibRTDSimulatorPreset::get_Mode, &LibRTDSimulatorPreset::put_Mode};
}

std::int32_t ImpRTDSimulatorPreset::put_Mode(std::int32_t value) {
  CardOperation op(*session, *state, "ImpRTDSimulatorPreset::put_Mode");
  op.Trace({op.Log().FormatInt("Value", value)});
  const std::int32_t channel = channelNumber;
  return op.Put(0x000B0119, &channel, value,
                InChannel(channel, &RTDSimulatorChannel::preset, &RTDSimulatorPreset::Mode));
}

std::int32_t ImpRTDSimulatorPreset::get_Mode(std::int32_t* value) {
  CardOperation op(*session, *state, "ImpRTDSimulatorPreset::get_Mode");
  op.Trace({});
  const std::int32_t channel = channelNumber;
  return op.Get(0x000B011A, &channel, value,
                InChannel(channel, &RTDSimulatorChannel::preset, &RTDSimulatorPreset::Mode));
}

std::int32_t ImpRTDSimulatorPreset::PutPresetPoints(std::vector<double> points) {
  CardOperation op(*session, *state, "ImpRTDSimulatorPreset::PutPresetPoints");
  // Only the number of points is logged, not their values.
  op.Trace({op.Log().FormatHex("(uint32_t)PresetPoints.size()",
                               static_cast<std::uint32_t>(points.size()))});
  if (op.CheckConnected()) {
    if (!CountInRange(points.size())) {
      op.Fail(kRtdPresetCountOutOfRange);
    } else {
      std::int32_t channel = channelNumber;
      // At most 10 after the check above, so the narrowing loses nothing.
      std::int32_t count = static_cast<std::int32_t>(points.size());
      // Points into the by-value parameter, which lives until the method returns.
      double* elements = points.data();
      op.Exchange(0x000B011B, Body("%4 %a8", &channel, &count, &elements), Body("%4"));
    }
  }
  return op.Finish();
}

// Every failure, the card's own included, reads as one code: the list did not come.
std::int32_t ImpRTDSimulatorPreset::GetPresetPoints(std::vector<double>* points) {
  CardOperation op(*session, *state, "ImpRTDSimulatorPreset::GetPresetPoints");
  op.Trace({});
  if (op.CheckConnected() && op.CheckOutput(points, "PresetPoints")) {
    std::int32_t channel = channelNumber;
    ReplyBlock<double> block;
    op.Exchange(0x000B011C, Body("%4", &channel), Body("%4 %a8", &block.count, &block.elements));
    // Cleared before the reply is judged, so a failed read leaves the caller an empty list and not
    // old points.
    points->clear();
    // A negative count turns into a huge number in the cast and fails the upper bound.
    if (op.Ok() && block.Arrived() && CountInRange(static_cast<std::size_t>(block.count))) {
      points->assign(block.elements, block.elements + block.count);
    } else {
      op.Fail(kRtdPresetCountOutOfRange);
    }
  }
  return op.Finish();
}
