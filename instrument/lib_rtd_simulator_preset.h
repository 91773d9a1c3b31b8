// Preset mode and preset points of one channel.
#pragma once

#include <cstdint>
#include <vector>

#include "instrument/read_write_property.h"

class LibRTDSimulatorPreset {
 public:
  virtual ~LibRTDSimulatorPreset() = default;

  virtual std::int32_t put_Mode(std::int32_t value) = 0;
  virtual std::int32_t get_Mode(std::int32_t* value) = 0;
  // Works on its own copy of the points.
  virtual std::int32_t PutPresetPoints(std::vector<double> points) = 0;
  // Empties the list, then fills it with what the card holds.
  virtual std::int32_t GetPresetPoints(std::vector<double>* points) = 0;

  ReadWriteProperty<LibRTDSimulatorPreset, std::int32_t> Mode;
};
