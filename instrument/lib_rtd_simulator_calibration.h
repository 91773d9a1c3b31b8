// Calibration mode, calibration constants and stored calibration data sets.
#pragma once

#include <cstdint>
#include <string>

#include "instrument/read_write_property.h"

class LibRTDSimulatorCalibrationCard;

class LibRTDSimulatorCalibration {
 public:
  virtual ~LibRTDSimulatorCalibration() = default;

  virtual std::int32_t put_CalMode(bool mode) = 0;
  virtual std::int32_t get_CalMode(bool* mode) = 0;
  virtual std::int32_t Load(std::int32_t calibrationSet) = 0;
  // The password goes to the card only; the card checks it.
  virtual std::int32_t Save(std::int32_t calibrationSet, std::int32_t password) = 0;
  virtual std::int32_t Read(std::string channelName, std::int32_t type, double* value) = 0;
  virtual std::int32_t Write(std::string channelName, std::int32_t type, double value) = 0;
  virtual std::int32_t ReadFile(std::int32_t calibrationSet, std::string* text) = 0;
  virtual std::int32_t WriteFile(std::int32_t calibrationSet, std::int32_t password,
                                 std::string text) = 0;

  ReadWriteProperty<LibRTDSimulatorCalibration, bool> CalMode;
  // The low-level calibration operations; the implementation owns the object.
  LibRTDSimulatorCalibrationCard* card = nullptr;
};
