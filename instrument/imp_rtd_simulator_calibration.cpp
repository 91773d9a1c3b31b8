#include "instrument/imp_rtd_simulator_calibration.h"

#include <new>

#include "access/error_queue.h"
#include "access/error_table.h"
#include "access/library_session.h"
#include "access/qorb_exception.h"
#include "access/status_codes.h"
#include "instrument/card_operation.h"
#include "instrument/imp_rtd_simulator_calibration_card.h"
#include "instrument/reply_block.h"

// Calibration passwords reach the card and nothing else: no log line, no debug text and
// no field of this object holds one.

namespace {

// Calibration constant types: the per-channel converter constants, the proportional
// gain (which this driver refuses) and the two dates that belong to the whole card.
constexpr std::int32_t kFirstConstant = 1000;
constexpr std::int32_t kLastChannelConstant = 1007;
constexpr std::int32_t kProportionalGain = 1008;
constexpr std::int32_t kLastConstant = 1010;
// The card keeps the card-wide constants with its first channel.
constexpr std::int32_t kCardWideChannel = 1;

}  // namespace

ImpRTDSimulatorCalibration::ImpRTDSimulatorCalibration(LibrarySession& session,
                                                       ImpRTDSimulatorState& state)
    : session(&session), state(&state) {
  try {
    ownedCard = std::make_unique<ImpRTDSimulatorCalibrationCard>(session, state);
  } catch (const std::bad_alloc&) {
    throw QORBException(kIviOutOfMemory, LookupErrorMessage(kIviOutOfMemory));
  }
  card = ownedCard.get();
  CalMode = {this, &LibRTDSimulatorCalibration::get_CalMode,
             &LibRTDSimulatorCalibration::put_CalMode};
}

ImpRTDSimulatorCalibration::~ImpRTDSimulatorCalibration() { card = nullptr; }

std::int32_t ImpRTDSimulatorCalibration::put_CalMode(bool mode) {
  CardOperation op(*session, *state, "ImpRTDSimulatorCalibration::put_CalMode");
  op.Trace({op.Log().FormatBool("mode", mode)});
  return op.Put(0x000B0600, nullptr, mode,
                InState(&ImpRTDSimulatorState::calibration, &RTDSimulatorCalibration::CalMode));
}

std::int32_t ImpRTDSimulatorCalibration::get_CalMode(bool* mode) {
  CardOperation op(*session, *state, "ImpRTDSimulatorCalibration::get_CalMode");
  op.Trace({});
  return op.Get(0x000B0601, nullptr, mode,
                InState(&ImpRTDSimulatorState::calibration, &RTDSimulatorCalibration::CalMode),
                "mode");
}

std::int32_t ImpRTDSimulatorCalibration::Load(std::int32_t calibrationSet) {
  CardOperation op(*session, *state, "ImpRTDSimulatorCalibration::Load");
  op.Trace({op.Log().FormatInt("CalibrationSet", calibrationSet)});
  return op.Put(0x000B0602, nullptr, calibrationSet, NoCache());
}

std::int32_t ImpRTDSimulatorCalibration::Save(std::int32_t calibrationSet, std::int32_t password) {
  CardOperation op(*session, *state, "ImpRTDSimulatorCalibration::Save");
  op.Trace({op.Log().FormatInt("CalibrationSet", calibrationSet)});
  if (op.CheckConnected()) {
    op.Exchange(0x000B0603, Body("%4 %4", &calibrationSet, &password), Body("%4"));
  }
  return op.Finish();
}

namespace {

// The checks of a constant's read or write, in their order: the refused proportional
// gain, the type's range, then the channel name (which must name a channel even for the
// card-wide types). Gives the channel number to send.
bool CheckConstant(CardOperation& op, ErrorQueue& errors, ImpRTDSimulatorState& state,
                   const char* method, const std::string& channelName, std::int32_t type,
                   std::int32_t* channel) {
  if (type == kProportionalGain) {
    errors.SetError(kIviValueNotSupported, "ProportionalGain", "Type", method);
    op.Fail(kIviValueNotSupported);
  } else if (type < kFirstConstant || type > kLastConstant) {
    op.Fail(kIviUnknownNameInSelector);
  } else {
    const std::int32_t found = state.FindChannelNumber(channelName, channel);
    if (found != 0) op.Fail(found);
    if (type > kLastChannelConstant) *channel = kCardWideChannel;
  }
  return op.Ok();
}

}  // namespace

std::int32_t ImpRTDSimulatorCalibration::Read(std::string channelName, std::int32_t type,
                                              double* value) {
  CardOperation op(*session, *state, "ImpRTDSimulatorCalibration::Read");
  op.Trace({});
  std::int32_t channel = 0;
  if (op.CheckConnected() && op.CheckOutput(value, "Value") &&
      CheckConstant(op, *session->errorQueue, *state, "Read", channelName, type, &channel)) {
    // Straight into the caller's value: a reply without one leaves it as it was.
    op.Exchange(0x000B0607, Body("%4 %4", &channel, &type), Body("%4 %8", value));
  }
  return op.Finish();
}

std::int32_t ImpRTDSimulatorCalibration::Write(std::string channelName, std::int32_t type,
                                               double value) {
  CardOperation op(*session, *state, "ImpRTDSimulatorCalibration::Write");
  op.Trace({op.Log().FormatString("ChannelName", channelName)});
  std::int32_t channel = 0;
  if (op.CheckConnected() &&
      CheckConstant(op, *session->errorQueue, *state, "Write", channelName, type, &channel)) {
    op.Exchange(0x000B0606, Body("%4 %4 %8", &channel, &type, &value), Body("%4"));
  }
  return op.Finish();
}

std::int32_t ImpRTDSimulatorCalibration::ReadFile(std::int32_t calibrationSet, std::string* text) {
  CardOperation op(*session, *state, "ImpRTDSimulatorCalibration::ReadFile");
  op.Trace({op.Log().FormatInt("CalibrationSet", calibrationSet)});
  if (op.CheckConnected() && op.CheckOutput(text, "String")) {
    text->clear();
    ReplyBlock<char> file;
    op.Exchange(0x000B0604, Body("%4", &calibrationSet),
                Body("%4 %a1", &file.count, &file.elements));
    if (op.Ok()) *text += file.Text();
  }
  return op.Finish();
}

// The text travels with its terminating zero byte.
std::int32_t ImpRTDSimulatorCalibration::WriteFile(std::int32_t calibrationSet,
                                                   std::int32_t password, std::string text) {
  CardOperation op(*session, *state, "ImpRTDSimulatorCalibration::WriteFile");
  op.Trace({op.Log().FormatInt("CalibrationSet", calibrationSet)});
  if (op.CheckConnected()) {
    std::int32_t count = static_cast<std::int32_t>(text.size() + 1);
    char* bytes = text.data();
    op.Exchange(0x000B0605, Body("%4 %4 %a1", &calibrationSet, &password, &count, &bytes),
                Body("%4"));
  }
  return op.Finish();
}
