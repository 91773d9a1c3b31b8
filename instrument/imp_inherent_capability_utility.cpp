/*
 * Provides the session utilities: option reset, error query, a self-test result and the refusal of
 * locking. Every public method opens a CardOperation, traces itself and returns what Finish gives.
 * Both resets go through ApplyOptionDefaults, which writes into the session's shared option
 * record, so the other users of that record see the change.
 */
#include "instrument/imp_inherent_capability_utility.h"

#include "access/error_queue.h"
#include "access/library_session.h"
#include "access/session_options.h"
#include "access/status_codes.h"
#include "instrument/card_operation.h"

ImpInherentCapabilityUtility::ImpInherentCapabilityUtility(LibrarySession& session,
                                                           ImpRTDSimulatorState& state)
    : session(&session), state(&state) {}

// Everything that reset restores; what Initialize was told (resource, DriverSetup, the
// simulation state) stays as it was.
void ImpInherentCapabilityUtility::ApplyOptionDefaults() {
  SessionOptions& options = *session->options;
  options.cache = true;
  options.interchangeCheck = false;
  options.queryInstrumentStatus = false;
  options.rangeCheck = true;
  options.recordCoercions = false;
  options.individualRelayMode = false;
}

std::int32_t ImpInherentCapabilityUtility::Disable() {
  CardOperation op(*session, *state, "ImpInherentCapabilityUtility::Disable");
  op.Trace({});
  return op.Finish();
}

std::int32_t ImpInherentCapabilityUtility::ErrorQuery(std::int32_t* errorCode,
                                                      std::string* errorMessage) {
  CardOperation op(*session, *state, "ImpInherentCapabilityUtility::ErrorQuery");
  op.Trace({});
  // Both pointers are checked before the queue is asked, so a refused one leaves the queue
  // unqueried.
  if (op.CheckConnected() && op.CheckOutput(errorCode, "ErrorCode") &&
      op.CheckOutput(errorMessage, "ErrorMessage")) {
    // Starts at 0 so that *errorCode receives a defined value even if the query leaves the code
    // unset.
    std::int32_t code = 0;
    const std::int32_t status = session->errorQueue->ErrorQuery(&code, errorMessage);
    *errorCode = code;
    // The code has been copied out by now, so the caller receives it even when the query itself
    // reports a status.
    if (status != 0) op.Fail(status);
  }
  return op.Finish();
}

std::int32_t ImpInherentCapabilityUtility::LockObject() {
  CardOperation op(*session, *state, "ImpInherentCapabilityUtility::LockObject");
  op.Trace({});
  // SetError places the error in the session's queue under this method's name; Fail then gives the
  // operation the same code, so the queue and the returned status agree.
  session->errorQueue->SetError(kIviFunctionNotSupported, op.LogName());
  op.Fail(kIviFunctionNotSupported);
  return op.Finish();
}

std::int32_t ImpInherentCapabilityUtility::Reset() {
  CardOperation op(*session, *state, "ImpInherentCapabilityUtility::Reset");
  op.Trace({});
  ApplyOptionDefaults();
  return op.Finish();
}

std::int32_t ImpInherentCapabilityUtility::ResetWithDefaults() {
  CardOperation op(*session, *state, "ImpInherentCapabilityUtility::ResetWithDefaults");
  op.Trace({});
  // Does the same work as Reset; the two differ only in the operation name.
  ApplyOptionDefaults();
  return op.Finish();
}

std::int32_t ImpInherentCapabilityUtility::SelfTest(std::int32_t* testResult,
                                                    std::string* testMessage) {
  CardOperation op(*session, *state, "ImpInherentCapabilityUtility::SelfTest");
  op.Trace({});
  if (op.CheckOutput(testResult, "TestResult")) *testResult = 0;
  return op.Finish();
}

std::int32_t ImpInherentCapabilityUtility::UnlockObject() {
  CardOperation op(*session, *state, "ImpInherentCapabilityUtility::UnlockObject");
  op.Trace({});
  session->errorQueue->SetError(kIviFunctionNotSupported, op.LogName());
  op.Fail(kIviFunctionNotSupported);
  return op.Finish();
}
