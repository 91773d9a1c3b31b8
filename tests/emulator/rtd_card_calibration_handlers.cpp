#include <cmath>

#include "tests/emulator/emu_reply.h"
#include "tests/emulator/rtd_card_calibration_file.h"
#include "tests/emulator/rtd_card_handlers.h"

namespace emu {
namespace rtd {
namespace {

bool ValidSet(const RtdCard& card, std::int32_t set) {
  return set >= 0 && set < card.settings.calibrationSets;
}

// Set 0 holds the factory data: overwriting it takes the card's password.
std::int32_t CheckOverwrite(const RtdCard& card, std::int32_t set, std::int32_t password) {
  if (!card.state.calMode) return kErrNotCalMode;
  if (!ValidSet(card, set)) return kErrCalSet;
  if (set == 0 && password != card.settings.calibrationPassword) return kErrPassword;
  return 0;
}

// Where a constant lives: per channel for 1000..1007, the card's dates for
// 1009 and 1010 (for those the channel number must still name a channel).
std::int32_t ConstantOf(RtdCard& card, const RtdCardArgs& in, double*& value) {
  std::int32_t type = in.Int(1);
  bool perChannel = type >= kConstChannelFirst && type <= kConstChannelLast;
  if (!perChannel && type != kConstDate && type != kConstDueDate) return kErrConstType;
  RtdChannelState* ch = ChannelOf(card, in.Int(0));
  if (!ch) return kErrChannel;
  if (perChannel) value = &ch->constants[static_cast<std::size_t>(type - kConstChannelFirst)];
  else value = type == kConstDate ? &card.state.calDate : &card.state.calDueDate;
  return 0;
}

}  // namespace

std::int32_t LoadSet(RtdCard& card, const RtdCardArgs& in, RtdCardArgs&) {
  std::int32_t set = in.Int(0);
  if (!ValidSet(card, set)) return kErrCalSet;
  return LoadCalibration(card.state.calibrationFiles[set], card.state);
}

std::int32_t SaveSet(RtdCard& card, const RtdCardArgs& in, RtdCardArgs&) {
  std::int32_t set = in.Int(0);
  std::int32_t status = CheckOverwrite(card, set, in.Int(1));
  if (status != 0) return status;
  card.state.calibrationFiles[set] = FormatCalibration(card.state);
  return 0;
}

std::int32_t ReadFile(RtdCard& card, const RtdCardArgs& in, RtdCardArgs& out) {
  std::int32_t set = in.Int(0);
  if (!ValidSet(card, set)) return kErrCalSet;
  out.AddText(card.state.calibrationFiles[set]);
  return 0;
}

// The card refuses a text it could not read back, but keeps one that merely
// lacks values: loading it later is what fails.
std::int32_t WriteFile(RtdCard& card, const RtdCardArgs& in, RtdCardArgs&) {
  std::int32_t set = in.Int(0);
  std::int32_t status = CheckOverwrite(card, set, in.Int(1));
  if (status != 0) return status;
  std::string text = in.Text(2);
  status = CheckCalibration(text, static_cast<int>(card.state.channels.size()));
  if (status != 0) return status;
  card.state.calibrationFiles[set] = text;
  return 0;
}

std::int32_t ReadConstant(RtdCard& card, const RtdCardArgs& in, RtdCardArgs& out) {
  double* value = nullptr;
  std::int32_t status = ConstantOf(card, in, value);
  if (status != 0) return status;
  out.AddReal(*value);
  return 0;
}

std::int32_t WriteConstant(RtdCard& card, const RtdCardArgs& in, RtdCardArgs&) {
  if (!card.state.calMode) return kErrNotCalMode;
  double* value = nullptr;
  std::int32_t status = ConstantOf(card, in, value);
  if (status != 0) return status;
  if (!std::isfinite(in.Real(2))) return kStatusBadArguments;  // no file could hold it
  *value = in.Real(2);
  return 0;
}

}  // namespace rtd
}  // namespace emu
