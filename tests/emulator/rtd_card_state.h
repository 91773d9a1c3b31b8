// What the emulated RTD simulator card holds: its settings as a user of the
// card would see them, plus the hardware conditions that a test injects
// (over-current, backplane fail-safe, measured current, converter counts).
// Plain records, copied out whole so that a test can look at what the card
// holds without racing the server thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace emu {

// Enumeration values as they travel on the wire (they count up from 1000).
namespace rtd {
constexpr std::int32_t kModeOpen = 1000;
constexpr std::int32_t kModeShort = 1001;
constexpr std::int32_t kModeResistance = 1002;
constexpr std::int32_t kModeResistanceRamp = 1003;
constexpr std::int32_t kModeResistancePreset = 1004;
constexpr std::int32_t kModeTemperature = 1005;
constexpr std::int32_t kModeTemperaturePreset = 1006;

constexpr std::int32_t kTypeFirst = 1000;  // PT100_385
constexpr std::int32_t kTypeLast = 1008;   // CU100
constexpr std::int32_t kUnitDegreeC = 1000;
constexpr std::int32_t kUnitKelvin = 1001;
constexpr std::int32_t kUnitDegreeF = 1002;
constexpr std::int32_t kPresetCyclic = 1000;
constexpr std::int32_t kPresetEnd = 1001;
constexpr std::int32_t kTriggerInputSoftware = 1000;
constexpr std::int32_t kTriggerInputLast = 1009;   // BPL7
constexpr std::int32_t kTriggerOutputNone = 1000;
constexpr std::int32_t kTriggerOutputLast = 1009;  // BPL7
constexpr std::int32_t kGainX1 = 1000;
constexpr std::int32_t kGainX10 = 1001;

// Calibration constants: 1000..1007 per channel, 1009/1010 for the card.
constexpr std::int32_t kConstChannelFirst = 1000;
constexpr std::int32_t kConstChannelLast = 1007;
constexpr std::int32_t kConstDate = 1009;
constexpr std::int32_t kConstDueDate = 1010;
constexpr int kChannelConstants = 8;

// The card's firmware status codes.
constexpr std::int32_t kErrNullArgument = static_cast<std::int32_t>(0x800B8001);
constexpr std::int32_t kErrChannel = static_cast<std::int32_t>(0x800B8002);
constexpr std::int32_t kErrInternal = static_cast<std::int32_t>(0x800B8003);
constexpr std::int32_t kErrNoneEnabled = static_cast<std::int32_t>(0x800B8005);
constexpr std::int32_t kErrTriggerNotSoftware = static_cast<std::int32_t>(0x800B8006);
constexpr std::int32_t kErrAlreadyInitiated = static_cast<std::int32_t>(0x800B8007);
constexpr std::int32_t kErrCalSet = static_cast<std::int32_t>(0x800B8009);
constexpr std::int32_t kErrPassword = static_cast<std::int32_t>(0x800B800A);
constexpr std::int32_t kErrCalData = static_cast<std::int32_t>(0x800B800B);
constexpr std::int32_t kErrConstType = static_cast<std::int32_t>(0x800B800C);
constexpr std::int32_t kErrCalFile = static_cast<std::int32_t>(0x800B800D);
constexpr std::int32_t kErrMode = static_cast<std::int32_t>(0x800B800E);
constexpr std::int32_t kErrNotInitiated = static_cast<std::int32_t>(0x800B800F);
constexpr std::int32_t kErrNotCalMode = static_cast<std::int32_t>(0x800B8010);
constexpr std::int32_t kErrPresetCount = static_cast<std::int32_t>(0x800B8011);
constexpr std::int32_t kErrEnableBlocked = static_cast<std::int32_t>(0x800B8012);
}  // namespace rtd

// Fixed when the card is made; a reset does not change them.
struct RtdCardSettings {
  int channelCount = 8;
  // Guards overwriting calibration set 0 (the factory data).
  std::int32_t calibrationPassword = 4251;
  // Sets 0 .. calibrationSets - 1 exist on the card.
  int calibrationSets = 4;
};

struct RtdChannelState {
  bool enabled = false;
  double output = 99999.0;  // ohms, as coerced by the card
  std::int32_t rtdType = rtd::kTypeFirst;
  std::int32_t unit = rtd::kUnitDegreeC;
  double endResistance = 4.0;
  double rampTime = 0.001;  // seconds
  double triggerOutputLevel = 5000.0;
  std::int32_t presetMode = rtd::kPresetCyclic;
  std::vector<double> presetPoints{99999.0, -99999.0};
  bool overCurrent = false;         // injected by tests
  bool latchedOverCurrent = false;  // set with overCurrent, cleared by a reset of it
  double measuredCurrent = 0.0;     // milliamperes, injected by tests
  std::vector<double> constants =   // calibration constants 1000..1007 in use
      std::vector<double>{1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0};
  std::int32_t rawDac = 0;
  std::int32_t rawDigipot = 0;
  std::int32_t voltageGain = rtd::kGainX1;
  std::int32_t currentGain = rtd::kGainX1;
  std::int32_t rawVoltage = 0;  // converter counts, injected by tests
  std::int32_t rawCurrent = 0;
};

struct RtdCardState {
  std::int32_t mode = rtd::kModeOpen;
  std::int32_t delay = 0;
  bool initiated = false;
  int runStep = 0;  // software triggers received since Initiate
  bool backplaneFailsafe = false;  // injected by tests
  std::int32_t triggerInput = rtd::kTriggerInputSoftware;
  std::int32_t triggerOutput = rtd::kTriggerOutputNone;
  std::int32_t triggerReferenceChannel = 1;  // 0 for none
  bool calMode = false;
  bool backplaneConnectionEnabled = false;
  std::int32_t backplaneConnectionChannel = 1;
  double calDate = 20260101.0;  // as yyyymmdd
  double calDueDate = 20270101.0;
  std::map<std::int32_t, std::string> calibrationFiles;  // set -> file text
  std::vector<RtdChannelState> channels;
};

// Everything one card is: what it was made with and what it holds now.
struct RtdCard {
  RtdCardSettings settings;
  RtdCardState state;
};

}  // namespace emu
