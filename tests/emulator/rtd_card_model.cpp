/*
 * Keeps one simulated card in card_ and answers its operations by table lookup: the row found for
 * an opcode decodes the request, its handler works on card_, and the row's reply format encodes
 * the result. Tests read copies of the same card_ or inject conditions into it under the module's
 * lock. A reset rebuilds the state from the settings and carries over only the stored calibration
 * files and the measurements.
 */
#include "tests/emulator/rtd_card_model.h"

#include <stdexcept>
#include <utility>

#include "tests/emulator/rtd_card_args.h"
#include "tests/emulator/rtd_card_calibration_file.h"
#include "tests/emulator/rtd_card_ops.h"

namespace emu {
namespace {

RtdCardState PowerOnState(const RtdCardSettings& settings) {
  RtdCardState s;
  // A negative channel count gives a card with no channels.
  s.channels.resize(static_cast<std::size_t>(settings.channelCount < 0 ? 0 : settings.channelCount));
  return s;
}

}  // namespace

RtdCardModel::RtdCardModel(RtdCardSettings settings) : GenericModule(kRtdModuleType) {
  card_.settings = settings;
  card_.state = PowerOnState(settings);
  // The channels must exist by now, because the text holds constants for each of them. Every set
  // starts with this same text.
  const std::string factory = rtd::FormatCalibration(card_.state);
  for (int set = 0; set < settings.calibrationSets; ++set) card_.state.calibrationFiles[set] = factory;
}

RtdCardSettings RtdCardModel::Settings() const {
  auto lock = Lock();
  return card_.settings;
}

RtdCardState RtdCardModel::State() const {
  auto lock = Lock();
  return card_.state;
}

RtdChannelState RtdCardModel::Channel(int number) const {
  auto lock = Lock();
  return ChannelLocked(number);
}

void RtdCardModel::SetBackplaneFailsafe(bool on) {
  auto lock = Lock();
  card_.state.backplaneFailsafe = on;
  if (!on) return;
  // Clearing the failsafe later does not enable these channels again; each needs its own
  // PutEnabled.
  for (RtdChannelState& ch : card_.state.channels) ch.enabled = false;
}

void RtdCardModel::SetOverCurrent(int channel, bool on) {
  auto lock = Lock();
  // An unknown channel throws here, before anything has changed.
  RtdChannelState& ch = ChannelLocked(channel);
  ch.overCurrent = on;
  if (!on) return;
  ch.latchedOverCurrent = true;
  ch.enabled = false;
}

void RtdCardModel::Modify(const std::function<void(RtdCard&)>& edit) {
  auto lock = Lock();
  edit(card_);
}

const RtdChannelState& RtdCardModel::ChannelLocked(int number) const {
  if (number < 1 || number > static_cast<int>(card_.state.channels.size())) {
    throw std::out_of_range("no channel " + std::to_string(number) + " on this card");
  }
  return card_.state.channels[static_cast<std::size_t>(number - 1)];
}

RtdChannelState& RtdCardModel::ChannelLocked(int number) {
  // Shares the range check with the const overload; the cast only restores the write access this
  // non-const object already has.
  return const_cast<RtdChannelState&>(std::as_const(*this).ChannelLocked(number));
}

std::optional<Reply> RtdCardModel::HandleCardOperation(std::uint32_t opcode, BodyReader& args) {
  const RtdCardOp* op = FindRtdCardOperation(opcode);
  if (!op) return std::nullopt;
  RtdCardArgs in;
  if (!in.Decode(op->request, args)) return Reply::Status(kStatusBadArguments);
  RtdCardArgs out;
  std::int32_t status = op->handler(card_, in, out);
  // Error codes have the top bit set, so they are negative here, and the reply carries the status
  // alone.
  if (status < 0) return Reply::Status(status);
  // The table's reply formats start with the status item.
  BodyWriter values;
  // Dropping the two characters of "%4" turns "%4 %8" into " %8", which leaves the handler's
  // values to encode.
  if (!out.Encode(std::string(op->reply).substr(2), values)) return Reply::Status(rtd::kErrInternal);
  return Reply::Of(status, values);
}

void RtdCardModel::OnReset() {
  RtdCardState fresh = PowerOnState(card_.settings);
  // Only the files are moved out, so the old channels are still intact for the loop below.
  fresh.calibrationFiles = std::move(card_.state.calibrationFiles);
  for (std::size_t i = 0; i < fresh.channels.size() && i < card_.state.channels.size(); ++i) {
    const RtdChannelState& old = card_.state.channels[i];
    RtdChannelState& ch = fresh.channels[i];
    ch.measuredCurrent = old.measuredCurrent;
    ch.rawVoltage = old.rawVoltage;
    ch.rawCurrent = old.rawCurrent;
  }
  // If set 0 lacks a value, the load changes nothing and the power-on constants stay in use.
  rtd::LoadCalibration(fresh.calibrationFiles[0], fresh);
  card_.state = std::move(fresh);
}

}  // namespace emu
