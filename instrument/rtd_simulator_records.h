// The records of the settings cache, one per group of card settings, at the values
// a freshly powered card is assumed to hold. Each has a virtual destructor, so that
// one can be deleted through a pointer to its own type whatever derives from it, and
// copies field by field (the list of channel records copies them when it grows).
#pragma once

#include <cstdint>
#include <string>

struct RTDSimulatorRamp {
  RTDSimulatorRamp() = default;
  RTDSimulatorRamp(const RTDSimulatorRamp&) = default;
  RTDSimulatorRamp& operator=(const RTDSimulatorRamp&) = default;
  virtual ~RTDSimulatorRamp() = default;

  double EndResistance = 4.0;         // ohms
  double RampTime = 0.001;            // seconds
  double TriggerOutputLevel = 5000.0; // ohms
};

struct RTDSimulatorPreset {
  RTDSimulatorPreset() = default;
  RTDSimulatorPreset(const RTDSimulatorPreset&) = default;
  RTDSimulatorPreset& operator=(const RTDSimulatorPreset&) = default;
  virtual ~RTDSimulatorPreset() = default;

  std::int32_t Mode = 1000;  // cyclic
};

struct RTDSimulatorChannel {
  RTDSimulatorChannel() = default;
  RTDSimulatorChannel(const RTDSimulatorChannel&) = default;
  RTDSimulatorChannel& operator=(const RTDSimulatorChannel&) = default;
  virtual ~RTDSimulatorChannel() = default;

  RTDSimulatorRamp ramp;
  RTDSimulatorPreset preset;
  bool Enabled = false;
  double Output = 99999.0;  // ohms
  bool LatchedOverCurrent = false;
  bool OverCurrent = false;
  std::int32_t EUConversion = 1000;  // degrees Celsius
  std::int32_t RTDType = 1000;       // PT100, alpha 0.00385
  double MeasuredCurrent = 0.0;      // milliamperes
  double MeasuredResistance = 0.0;   // ohms
};

struct RTDSimulatorTrigger {
  RTDSimulatorTrigger() = default;
  RTDSimulatorTrigger(const RTDSimulatorTrigger&) = default;
  RTDSimulatorTrigger& operator=(const RTDSimulatorTrigger&) = default;
  virtual ~RTDSimulatorTrigger() = default;

  std::int32_t TriggerInput = 1000;  // software
  std::string TriggerOutputReferenceChannel = "CH1";
  std::int32_t TriggerOutput = 1000;  // none
};

struct RTDSimulatorCalibration {
  RTDSimulatorCalibration() = default;
  RTDSimulatorCalibration(const RTDSimulatorCalibration&) = default;
  RTDSimulatorCalibration& operator=(const RTDSimulatorCalibration&) = default;
  virtual ~RTDSimulatorCalibration() = default;

  bool CalMode = false;
  bool BackplaneConnectionEnabled = false;
};
