// Reset, self-test, error query, disable and locking.
#pragma once

#include <cstdint>
#include <string>

// Every operation is pure virtual and returns a 32-bit status; ErrorQuery and SelfTest hand their
// code and text back through output pointers, apart from that status.
class LibInherentCapabilityUtility {
 public:
  virtual ~LibInherentCapabilityUtility() = default;

  virtual std::int32_t Disable() = 0;
  virtual std::int32_t ErrorQuery(std::int32_t* errorCode, std::string* errorMessage) = 0;
  virtual std::int32_t LockObject() = 0;
  virtual std::int32_t Reset() = 0;
  virtual std::int32_t ResetWithDefaults() = 0;
  virtual std::int32_t SelfTest(std::int32_t* testResult, std::string* testMessage) = 0;
  virtual std::int32_t UnlockObject() = 0;
};
