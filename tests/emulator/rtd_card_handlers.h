// Handlers of the RTD card operations that are more than storing or reading
// one field (those come from the templates beside the operation table), and
// the helpers they share. Used only by the operation table.
#pragma once

#include <cstdint>

#include "tests/emulator/rtd_card_args.h"
#include "tests/emulator/rtd_card_state.h"

namespace emu {
namespace rtd {

// The channel with this 1-based number, or null when the card has none.
RtdChannelState* ChannelOf(RtdCard& card, std::int32_t number);

// The card coerces values to what it can set: false only for a value it
// cannot place at all (not a number).
bool CoerceResistance(double in, double& out);
bool CoerceRampTime(double in, double& out);
bool CoercePresetPoint(double in, double& out);

// Channel, run and trigger operations.
std::int32_t ChannelCount(RtdCard& card, const RtdCardArgs& in, RtdCardArgs& out);
std::int32_t PutEnabled(RtdCard& card, const RtdCardArgs& in, RtdCardArgs& out);
std::int32_t GetOverCurrent(RtdCard& card, const RtdCardArgs& in, RtdCardArgs& out);
std::int32_t ResetOverCurrent(RtdCard& card, const RtdCardArgs& in, RtdCardArgs& out);
std::int32_t GetCoefficients(RtdCard& card, const RtdCardArgs& in, RtdCardArgs& out);
std::int32_t GetMeasuredResistance(RtdCard& card, const RtdCardArgs& in, RtdCardArgs& out);
std::int32_t PutMode(RtdCard& card, const RtdCardArgs& in, RtdCardArgs& out);
std::int32_t PutDelay(RtdCard& card, const RtdCardArgs& in, RtdCardArgs& out);
std::int32_t Initiate(RtdCard& card, const RtdCardArgs& in, RtdCardArgs& out);
std::int32_t Abort(RtdCard& card, const RtdCardArgs& in, RtdCardArgs& out);
std::int32_t SendSoftwareTrigger(RtdCard& card, const RtdCardArgs& in, RtdCardArgs& out);
std::int32_t PutPresetPoints(RtdCard& card, const RtdCardArgs& in, RtdCardArgs& out);
std::int32_t GetPresetPoints(RtdCard& card, const RtdCardArgs& in, RtdCardArgs& out);

// Calibration operations.
std::int32_t LoadSet(RtdCard& card, const RtdCardArgs& in, RtdCardArgs& out);
std::int32_t SaveSet(RtdCard& card, const RtdCardArgs& in, RtdCardArgs& out);
std::int32_t ReadFile(RtdCard& card, const RtdCardArgs& in, RtdCardArgs& out);
std::int32_t WriteFile(RtdCard& card, const RtdCardArgs& in, RtdCardArgs& out);
std::int32_t ReadConstant(RtdCard& card, const RtdCardArgs& in, RtdCardArgs& out);
std::int32_t WriteConstant(RtdCard& card, const RtdCardArgs& in, RtdCardArgs& out);

}  // namespace rtd
}  // namespace emu
