// The records of the settings cache, one per group of card settings, at the values
// a freshly powered card is assumed to hold.
#pragma once

#include <cstdint>
#include <string>

struct RTDSimulatorRamp {
  double EndResistance = 4.0;         // ohms
  double RampTime = 0.001;            // seconds
  double TriggerOutputLevel = 5000.0; // ohms
};

struct RTDSimulatorPreset {
  std::int32_t Mode = 1000;  // cyclic
};

struct RTDSimulatorChannel {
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
  std::int32_t TriggerInput = 1000;  // software
  std::string TriggerOutputReferenceChannel = "CH1";
  std::int32_t TriggerOutput = 1000;  // none
};

struct RTDSimulatorCalibration {
  bool CalMode = false;
  bool BackplaneConnectionEnabled = false;
};
