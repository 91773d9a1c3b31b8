// The driver's fixed description, filled once by the driver class when its object is made.
#pragma once

#include <cstdint>
#include <string>

struct DriverInfo {
  std::string prefix;          // software module name in the IVI Configuration Store
  std::string identifier;      // get_Identifier; base name of the trace file
  std::string vendor;
  std::string description;
  std::string revision;
  std::string groupCapabilities;
  std::string supportedInstrumentModels;
  std::string defaultModel;    // model of a simulated session that names none
  std::int32_t specificationMinorVersion = 0;
  std::int32_t specificationMajorVersion = 0;
  bool interchangeCheckSupported = false;
  std::int32_t selfTestTimeout = 30000;  // milliseconds
  std::int32_t disableTimeout = 30000;
  std::int32_t resetTimeout = 30000;
  std::int32_t coercionRecordCapacity = 0;
};
