// Generic utility capability: option defaults, error query, no locking.
#pragma once

#include "instrument/lib_inherent_capability_utility.h"

class LibrarySession;
class ImpRTDSimulatorState;

class ImpInherentCapabilityUtility : public LibInherentCapabilityUtility {
 public:
  ImpInherentCapabilityUtility(LibrarySession& session, ImpRTDSimulatorState& state);

  std::int32_t Disable() override;
  std::int32_t ErrorQuery(std::int32_t* errorCode, std::string* errorMessage) override;
  std::int32_t LockObject() override;
  std::int32_t Reset() override;
  std::int32_t ResetWithDefaults() override;
  std::int32_t SelfTest(std::int32_t* testResult, std::string* testMessage) override;
  std::int32_t UnlockObject() override;

 protected:
  // The option values that reset returns to; the simulate flag stays.
  void ApplyOptionDefaults();

  LibrarySession* session;
  ImpRTDSimulatorState* state;
};
