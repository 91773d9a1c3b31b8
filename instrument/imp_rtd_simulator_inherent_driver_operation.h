// This card's driver-operation capability.
#pragma once

#include "instrument/imp_inherent_capability_driver_operation.h"

class ImpRTDSimulatorState;

class ImpRTDSimulatorInherentDriverOperation : public ImpInherentCapabilityDriverOperation {
 public:
  ImpRTDSimulatorInherentDriverOperation(LibrarySession& session, ImpRTDSimulatorState& state);

  std::int32_t put_Simulate(bool val) override;

 private:
  // Session and state are not owned; only their addresses are kept, so both must outlive this
  // object.
  LibrarySession* cardSession;
  ImpRTDSimulatorState* cardState;
};
