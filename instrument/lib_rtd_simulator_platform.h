// The card's serial number and the session's call log.
#pragma once

#include <cstdint>
#include <string>

#include "instrument/read_only_property.h"

class LibRTDSimulatorPlatform {
 public:
  virtual ~LibRTDSimulatorPlatform() = default;

  virtual std::int32_t get_SerialNumber(std::string* serial) = 0;
  virtual std::int32_t CloseLogFile() = 0;
  virtual std::int32_t OpenLogFile(std::string fileName, std::string accessMode) = 0;

  ReadOnlyProperty<LibRTDSimulatorPlatform, std::string> SerialNumber;
};
