// The three values a resistance ramp of one channel runs on.
#pragma once

#include <cstdint>

#include "instrument/read_write_property.h"

// Offers the ramp values one at a time, by method or by property binding, and all three together
// through Configure. A default-made binding holds null pointers, so its Get and Set throw until
// one with object, getter and setter is assigned.
class LibRTDSimulatorRamp {
 public:
  virtual ~LibRTDSimulatorRamp() = default;

  virtual std::int32_t put_EndResistance(double value) = 0;
  virtual std::int32_t get_EndResistance(double* value) = 0;
  virtual std::int32_t put_RampTime(double value) = 0;
  virtual std::int32_t get_RampTime(double* value) = 0;
  virtual std::int32_t put_TriggerOutputLevel(double value) = 0;
  virtual std::int32_t get_TriggerOutputLevel(double* value) = 0;
  virtual std::int32_t Configure(double endResistance, double rampTime, double triggerLevel) = 0;

  ReadWriteProperty<LibRTDSimulatorRamp, double> EndResistance;
  ReadWriteProperty<LibRTDSimulatorRamp, double> RampTime;
  ReadWriteProperty<LibRTDSimulatorRamp, double> TriggerOutputLevel;
};
