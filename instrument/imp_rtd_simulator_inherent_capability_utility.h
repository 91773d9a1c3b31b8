// This card's utility capability: module reset and self-test on the card.
#pragma once

#include "instrument/imp_inherent_capability_utility.h"

// A forward declaration is enough, since the header uses the type only by reference and pointer.
class ImpRTDSimulatorState;

class ImpRTDSimulatorInherentCapabilityUtility : public ImpInherentCapabilityUtility {
 public:
  ImpRTDSimulatorInherentCapabilityUtility(LibrarySession& session, ImpRTDSimulatorState& state);

  std::int32_t Disable() override;
  std::int32_t Reset() override;
  std::int32_t ResetWithDefaults() override;
  std::int32_t SelfTest(std::int32_t* testResult, std::string* testMessage) override;

 private:
  // Addresses of the constructor's arguments, not owned; both objects must outlive this one.
  LibrarySession* cardSession;
  ImpRTDSimulatorState* cardState;
};
