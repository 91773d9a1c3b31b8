// One channel of the card: output, enable, sensor type, unit, over-current flags,
// measurements and the sensor's coefficients. The ramp and preset members point at
// objects the implementation owns; the bindings are filled by its constructor.
#pragma once

#include <cstdint>
#include <vector>

#include "instrument/read_only_property.h"
#include "instrument/read_write_property.h"

class LibRTDSimulatorRamp;
class LibRTDSimulatorPreset;

class LibRTDSimulatorChannel {
 public:
  virtual ~LibRTDSimulatorChannel() = default;

  virtual std::int32_t put_Enabled(bool value) = 0;
  virtual std::int32_t get_Enabled(bool* value) = 0;
  virtual std::int32_t put_Output(double value) = 0;
  virtual std::int32_t get_Output(double* value) = 0;
  virtual std::int32_t get_LatchedOverCurrent(bool* value) = 0;
  virtual std::int32_t get_OverCurrent(bool* value) = 0;
  virtual std::int32_t put_EUConversion(std::int32_t unit) = 0;
  virtual std::int32_t get_EUConversion(std::int32_t* unit) = 0;
  virtual std::int32_t put_RTDType(std::int32_t sensorType) = 0;
  virtual std::int32_t get_RTDType(std::int32_t* sensorType) = 0;
  virtual std::int32_t get_MeasuredCurrent(double* milliamperes) = 0;
  virtual std::int32_t get_MeasuredResistance(double* ohms) = 0;
  virtual std::int32_t ConfigureTemperature(std::int32_t sensorType, std::int32_t unit) = 0;
  // Appends A, B and C of the selected sensor type's curve to the list.
  virtual std::int32_t GetCoefficients(std::vector<double>* coefficients) = 0;
  virtual std::int32_t ResetOverCurrent() = 0;

  LibRTDSimulatorRamp* ramp = nullptr;
  LibRTDSimulatorPreset* preset = nullptr;
  ReadWriteProperty<LibRTDSimulatorChannel, bool> Enabled;
  ReadWriteProperty<LibRTDSimulatorChannel, double> Output;
  ReadOnlyProperty<LibRTDSimulatorChannel, bool> LatchedOverCurrent;
  ReadOnlyProperty<LibRTDSimulatorChannel, bool> OverCurrent;
  ReadWriteProperty<LibRTDSimulatorChannel, std::int32_t> EUConversion;
  ReadWriteProperty<LibRTDSimulatorChannel, std::int32_t> RTDType;
  ReadOnlyProperty<LibRTDSimulatorChannel, double> MeasuredCurrent;
  ReadOnlyProperty<LibRTDSimulatorChannel, double> MeasuredResistance;
};
