// The option values of one driver session, as the last successful Initialize
// committed them. Fields that Initialize only validates keep their defaults
// here and are owned by the implementation layer's getters and setters.
#pragma once

#include <cstdint>
#include <string>

struct SessionOptions {
  bool cache = true;
  std::string driverSetup;   // the DriverSetup part, blank-free and lower case
  std::string resourceName;  // exactly as passed to Initialize
  bool interchangeCheck = false;
  bool queryInstrumentStatus = false;
  bool rangeCheck = true;
  bool recordCoercions = false;
  bool simulateAtInit = false;
  bool reset = false;
  bool idQuery = false;
  std::int32_t slot = -1;  // card number when exactly one slot was configured
  bool individualRelayMode = false;
  std::int32_t moduleType = -1;

  // Back to the defaults above.
  void Reset();
};
