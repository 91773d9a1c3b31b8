/*
 * Overrides the simulation switch of the shared driver-operation group, hands the change to the
 * session and records any nonzero code the session returns on the logged operation.
 */
#include "instrument/imp_rtd_simulator_inherent_driver_operation.h"

#include "access/library_session.h"
#include "instrument/card_operation.h"

ImpRTDSimulatorInherentDriverOperation::ImpRTDSimulatorInherentDriverOperation(
    LibrarySession& session, ImpRTDSimulatorState& state)
    : ImpInherentCapabilityDriverOperation(session, state),
      cardSession(&session),
      cardState(&state) {}

// A session initialized in simulation refuses to leave it (0x80047062).
std::int32_t ImpRTDSimulatorInherentDriverOperation::put_Simulate(bool val) {
  CardOperation op(*cardSession, *cardState,
                   "ImpRTDSimulatorInherentDriverOperation::put_Simulate");
  op.Trace({op.Log().FormatBool("val", val)});
  if (op.CheckConnected()) {
    // The session decides whether the change is allowed; this method keeps no copy of the setting.
    const std::int32_t status = cardSession->PutSimulate(val);
    if (status != 0) op.Fail(status);
  }
  return op.Finish();
}
