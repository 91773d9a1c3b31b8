#include <algorithm>
#include <cmath>

#include "tests/emulator/emu_reply.h"
#include "tests/emulator/rtd_card_handlers.h"

namespace emu {
namespace rtd {
namespace {

// What the card can set: resistances and preset points to 1 milliohm within
// +-99999, ramp times to 1 ms from 1 ms to 1000 s.
constexpr double kResolution = 0.001;
constexpr double kMaxValue = 99999.0;
constexpr double kMaxRampTime = 1000.0;
constexpr int kMinPresetPoints = 2;
constexpr int kMaxPresetPoints = 10;

bool Coerce(double in, double lo, double hi, double& out) {
  if (std::isnan(in)) return false;
  out = std::round(std::clamp(in, lo, hi) / kResolution) * kResolution;
  return true;
}

// Callendar-Van Dusen coefficients and nominal resistance of each sensor type.
struct Sensor {
  std::int32_t type;
  double r0;
  double a, b, c;
};
constexpr Sensor kSensors[] = {
    {1000, 100.0, 3.9083e-3, -5.775e-7, -4.183e-12},   // PT100_385
    {1001, 200.0, 3.9083e-3, -5.775e-7, -4.183e-12},   // PT200_385
    {1002, 500.0, 3.9083e-3, -5.775e-7, -4.183e-12},   // PT500_385
    {1003, 1000.0, 3.9083e-3, -5.775e-7, -4.183e-12},  // PT1000_385
    {1004, 100.0, 3.9848e-3, -5.870e-7, -4.0e-12},     // PT100_392
    {1005, 200.0, 3.9848e-3, -5.870e-7, -4.0e-12},     // PT200_392
    {1006, 500.0, 3.9848e-3, -5.870e-7, -4.0e-12},     // PT500_392
    {1007, 10.0, 4.27e-3, 0.0, 0.0},                   // CU10
    {1008, 100.0, 4.27e-3, 0.0, 0.0},                  // CU100
};

const Sensor& SensorOf(std::int32_t type) {
  for (const Sensor& s : kSensors) {
    if (s.type == type) return s;
  }
  return kSensors[0];  // the card never stores another type
}

double ToCelsius(double t, std::int32_t unit) {
  if (unit == kUnitKelvin) return t - 273.15;
  if (unit == kUnitDegreeF) return (t - 32.0) * 5.0 / 9.0;
  return t;
}

double SensorResistance(const RtdChannelState& ch, double temperature) {
  const Sensor& s = SensorOf(ch.rtdType);
  double t = ToCelsius(temperature, ch.unit);
  double cubic = t < 0.0 ? s.c * (t - 100.0) * t * t * t : 0.0;
  return s.r0 * (1.0 + s.a * t + s.b * t * t + cubic);
}

// The preset point that a run shows after `step` triggers.
double PresetPointAt(const RtdChannelState& ch, int step) {
  const int n = static_cast<int>(ch.presetPoints.size());
  if (n == 0) return 0.0;
  int i = ch.presetMode == kPresetEnd ? std::min(step, n - 1) : step % n;
  return ch.presetPoints[static_cast<std::size_t>(i)];
}

bool RunMode(std::int32_t mode) {
  return mode == kModeResistanceRamp || mode == kModeResistancePreset ||
         mode == kModeTemperaturePreset;
}

}  // namespace

RtdChannelState* ChannelOf(RtdCard& card, std::int32_t number) {
  if (number < 1 || number > static_cast<std::int32_t>(card.state.channels.size())) return nullptr;
  return &card.state.channels[static_cast<std::size_t>(number - 1)];
}

bool CoerceResistance(double in, double& out) { return Coerce(in, 0.0, kMaxValue, out); }
bool CoerceRampTime(double in, double& out) { return Coerce(in, kResolution, kMaxRampTime, out); }
bool CoercePresetPoint(double in, double& out) { return Coerce(in, -kMaxValue, kMaxValue, out); }

std::int32_t ChannelCount(RtdCard& card, const RtdCardArgs&, RtdCardArgs& out) {
  out.AddInt(static_cast<std::int32_t>(card.state.channels.size()));
  return 0;
}

std::int32_t PutEnabled(RtdCard& card, const RtdCardArgs& in, RtdCardArgs&) {
  RtdChannelState* ch = ChannelOf(card, in.Int(0));
  if (!ch) return kErrChannel;
  bool enable = in.Flag(1);
  if (enable && (card.state.backplaneFailsafe || ch->overCurrent || ch->latchedOverCurrent)) {
    return kErrEnableBlocked;
  }
  ch->enabled = enable;
  return 0;
}

// One flag answers both over-current questions; the latched one is the one
// that stays true until it is reset, so it covers the live condition too.
std::int32_t GetOverCurrent(RtdCard& card, const RtdCardArgs& in, RtdCardArgs& out) {
  RtdChannelState* ch = ChannelOf(card, in.Int(0));
  if (!ch) return kErrChannel;
  out.AddFlag(ch->latchedOverCurrent || ch->overCurrent);
  return 0;
}

// The latch clears only once the current is back in range.
std::int32_t ResetOverCurrent(RtdCard& card, const RtdCardArgs& in, RtdCardArgs&) {
  RtdChannelState* ch = ChannelOf(card, in.Int(0));
  if (!ch) return kErrChannel;
  ch->latchedOverCurrent = ch->overCurrent;
  return 0;
}

std::int32_t GetCoefficients(RtdCard& card, const RtdCardArgs& in, RtdCardArgs& out) {
  RtdChannelState* ch = ChannelOf(card, in.Int(0));
  if (!ch) return kErrChannel;
  const Sensor& s = SensorOf(ch->rtdType);
  out.AddReal(s.a);
  out.AddReal(s.b);
  out.AddReal(s.c);
  return 0;
}

// Outside a run the card measures nothing; during one it shows where the run
// stands: a ramp at its start until the first trigger and at its end after
// it (the model has no clock), a preset run at the point of its trigger count.
std::int32_t GetMeasuredResistance(RtdCard& card, const RtdCardArgs& in, RtdCardArgs& out) {
  RtdChannelState* ch = ChannelOf(card, in.Int(0));
  if (!ch) return kErrChannel;
  const RtdCardState& s = card.state;
  double r = 0.0;
  if (s.initiated && ch->enabled) {
    if (s.mode == kModeResistanceRamp) r = s.runStep == 0 ? ch->output : ch->endResistance;
    else if (s.mode == kModeResistancePreset) r = PresetPointAt(*ch, s.runStep);
    else if (s.mode == kModeTemperaturePreset) r = SensorResistance(*ch, PresetPointAt(*ch, s.runStep));
  }
  out.AddReal(r);
  return 0;
}

std::int32_t PutMode(RtdCard& card, const RtdCardArgs& in, RtdCardArgs&) {
  std::int32_t mode = in.Int(0);
  if (mode < kModeOpen || mode > kModeTemperaturePreset) return kErrMode;
  if (card.state.initiated) return kErrAlreadyInitiated;
  card.state.mode = mode;
  return 0;
}

// A time cannot be negative: the card holds such a delay at 0.
std::int32_t PutDelay(RtdCard& card, const RtdCardArgs& in, RtdCardArgs&) {
  card.state.delay = std::max<std::int32_t>(in.Int(0), 0);
  return 0;
}

std::int32_t Initiate(RtdCard& card, const RtdCardArgs&, RtdCardArgs&) {
  RtdCardState& s = card.state;
  if (s.initiated) return kErrAlreadyInitiated;
  if (!RunMode(s.mode)) return kErrMode;
  bool anyEnabled = std::any_of(s.channels.begin(), s.channels.end(),
                                [](const RtdChannelState& c) { return c.enabled; });
  if (!anyEnabled) return kErrNoneEnabled;
  s.initiated = true;
  s.runStep = 0;
  return 0;
}

std::int32_t Abort(RtdCard& card, const RtdCardArgs&, RtdCardArgs&) {
  if (!card.state.initiated) return kErrNotInitiated;
  card.state.initiated = false;
  card.state.runStep = 0;
  return 0;
}

std::int32_t SendSoftwareTrigger(RtdCard& card, const RtdCardArgs&, RtdCardArgs&) {
  if (card.state.triggerInput != kTriggerInputSoftware) return kErrTriggerNotSoftware;
  if (!card.state.initiated) return kErrNotInitiated;
  ++card.state.runStep;
  return 0;
}

std::int32_t PutPresetPoints(RtdCard& card, const RtdCardArgs& in, RtdCardArgs&) {
  RtdChannelState* ch = ChannelOf(card, in.Int(0));
  if (!ch) return kErrChannel;
  const std::vector<double>& points = in.Reals(1);
  const int n = static_cast<int>(points.size());
  if (n < kMinPresetPoints || n > kMaxPresetPoints) return kErrPresetCount;
  std::vector<double> coerced(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!CoercePresetPoint(points[i], coerced[i])) return kStatusBadArguments;
  }
  ch->presetPoints = std::move(coerced);
  return 0;
}

std::int32_t GetPresetPoints(RtdCard& card, const RtdCardArgs& in, RtdCardArgs& out) {
  RtdChannelState* ch = ChannelOf(card, in.Int(0));
  if (!ch) return kErrChannel;
  out.AddReals(ch->presetPoints);
  return 0;
}

}  // namespace rtd
}  // namespace emu
