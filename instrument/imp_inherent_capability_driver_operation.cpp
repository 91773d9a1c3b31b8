/*
 * Answers the driver-operation calls from the session's options, without sending a card request of
 * its own. Each call builds a CardOperation, which holds the session lock until the call returns,
 * logs itself, runs the checks it needs and ends in Finish. Plain boolean options share GetFlag
 * and PutFlag, driven by a constant FlagOption; fixed or stored texts share GetText, and calls
 * with no effect share DoNothing. Simulate has its own pair because its value goes through the
 * session's methods, and the setter can be refused.
 */
#include "instrument/imp_inherent_capability_driver_operation.h"

#include "access/library_session.h"
#include "access/session_options.h"
#include "instrument/card_operation.h"

namespace {

using Lib = LibInherentCapabilityDriverOperation;

// One boolean session option: its getter and setter log names and its field. Getters
// that need an initialized session log no argument; the others log the output's name.
struct FlagOption {
  const char* getName;
  const char* putName;
  // A member pointer, so one getter and one setter function serve every option described this way.
  bool SessionOptions::*field;
  // Applies to the getter alone; PutFlag makes no connected check for any option.
  bool getNeedsConnection;
};

constexpr FlagOption kInterchangeCheck{"ImpInherentCapabilityDriverOperation::get_InterchangeCheck",
                                       "ImpInherentCapabilityDriverOperation::put_InterchangeCheck",
                                       &SessionOptions::interchangeCheck, false};
constexpr FlagOption kCache{"ImpInherentCapabilityDriverOperation::get_Cache",
                            "ImpInherentCapabilityDriverOperation::put_Cache",
                            &SessionOptions::cache, false};
// The only one of these options whose getter needs a connected session. Its setter still works
// without one.
constexpr FlagOption kQueryInstrumentStatus{
    "ImpInherentCapabilityDriverOperation::get_QueryInstrumentStatus",
    "ImpInherentCapabilityDriverOperation::put_QueryInstrumentStatus",
    &SessionOptions::queryInstrumentStatus, true};
constexpr FlagOption kRangeCheck{"ImpInherentCapabilityDriverOperation::get_RangeCheck",
                                 "ImpInherentCapabilityDriverOperation::put_RangeCheck",
                                 &SessionOptions::rangeCheck, false};
constexpr FlagOption kRecordCoercions{"ImpInherentCapabilityDriverOperation::get_RecordCoercions",
                                      "ImpInherentCapabilityDriverOperation::put_RecordCoercions",
                                      &SessionOptions::recordCoercions, false};

std::int32_t GetFlag(LibrarySession& session, ImpRTDSimulatorState& state, const FlagOption& option,
                     bool* val) {
  CardOperation op(session, state, option.getName);
  if (option.getNeedsConnection) {
    op.Trace({});
    // The result can be ignored because CheckOutput returns false once the operation has stopped.
    // With no connection and a null `val`, the caller therefore gets the connection error, not the
    // null pointer error.
    op.CheckConnected();
  } else {
    op.Trace({op.Log().FormatPointer("val", val)});
  }
  // `option.field` binds first, then `.*` picks that field from the session's options.
  if (op.CheckOutput(val, "val")) *val = (*session.options).*option.field;
  return op.Finish();
}

std::int32_t PutFlag(LibrarySession& session, ImpRTDSimulatorState& state, const FlagOption& option,
                     bool val) {
  CardOperation op(session, state, option.putName);
  op.Trace({op.Log().FormatBool("val", val)});
  (*session.options).*option.field = val;
  // The new value is already stored when the status check runs, which matters for the option that
  // controls the instrument query.
  return op.Finish();
}

// A text the layer answers without asking anyone; `connected` marks the ones that need
// an initialized session (and log no argument).
std::int32_t GetText(LibrarySession& session, ImpRTDSimulatorState& state, const char* logName,
                     bool connected, std::string* val, const std::string& text) {
  // `text` may refer to a field of the session's options; it is copied into `*val` only after this
  // line has taken the session lock.
  CardOperation op(session, state, logName);
  op.Trace({});
  // As in GetFlag, a failure here makes the CheckOutput below return false, so `*val` keeps its
  // old content.
  if (connected) op.CheckConnected();
  if (op.CheckOutput(val, "val")) *val = text;
  return op.Finish();
}

// Even a call without effect takes the lock, writes its log line and runs the error queue's check
// on status 0.
std::int32_t DoNothing(LibrarySession& session, ImpRTDSimulatorState& state, const char* logName) {
  CardOperation op(session, state, logName);
  op.Trace({});
  return op.Finish();
}

}  // namespace

// Keeps the addresses of both arguments, so the session and the state must outlive this object.
ImpInherentCapabilityDriverOperation::ImpInherentCapabilityDriverOperation(
    LibrarySession& session, ImpRTDSimulatorState& state)
    : session(&session), state(&state) {
  // Each property is given `this` and therefore works on this very object. The first three get a
  // getter alone; the rest get a getter and a setter.
  DriverSetup = {this, &Lib::get_DriverSetup};
  IoResourceDescriptor = {this, &Lib::get_IoResourceDescriptor};
  LogicalName = {this, &Lib::get_LogicalName};
  InterchangeCheck = {this, &Lib::get_InterchangeCheck, &Lib::put_InterchangeCheck};
  Cache = {this, &Lib::get_Cache, &Lib::put_Cache};
  QueryInstrumentStatus = {this, &Lib::get_QueryInstrumentStatus, &Lib::put_QueryInstrumentStatus};
  RangeCheck = {this, &Lib::get_RangeCheck, &Lib::put_RangeCheck};
  RecordCoercions = {this, &Lib::get_RecordCoercions, &Lib::put_RecordCoercions};
  Simulate = {this, &Lib::get_Simulate, &Lib::put_Simulate};
}

std::int32_t ImpInherentCapabilityDriverOperation::ClearInterchangeWarnings() {
  return DoNothing(*session, *state,
                   "ImpInherentCapabilityDriverOperation::ClearInterchangeWarnings");
}

// Coercions and interchange warnings are never recorded, so there is never a next one.
std::int32_t ImpInherentCapabilityDriverOperation::GetNextCoercionRecord(std::string* val) {
  // `false` lets the call succeed without a connection; a null `val` still fails.
  return GetText(*session, *state, "ImpInherentCapabilityDriverOperation::GetNextCoercionRecord",
                 false, val, std::string());
}

std::int32_t ImpInherentCapabilityDriverOperation::GetNextInterchangeWarning(std::string* val) {
  return GetText(*session, *state,
                 "ImpInherentCapabilityDriverOperation::GetNextInterchangeWarning", false, val,
                 std::string());
}

// Values cached in the state stay as they are.
std::int32_t ImpInherentCapabilityDriverOperation::InvalidateAllAttributes() {
  return DoNothing(*session, *state,
                   "ImpInherentCapabilityDriverOperation::InvalidateAllAttributes");
}

std::int32_t ImpInherentCapabilityDriverOperation::ResetInterchangeCheck() {
  CardOperation op(*session, *state, "ImpInherentCapabilityDriverOperation::ResetInterchangeCheck");
  op.Trace({});
  // The same field that put_InterchangeCheck writes, so get_InterchangeCheck reads false
  // afterwards. No connection is needed.
  session->options->interchangeCheck = false;
  return op.Finish();
}

std::int32_t ImpInherentCapabilityDriverOperation::get_DriverSetup(std::string* val) {
  // `true` demands a connected session, so the stored setup text is handed out only between a
  // successful Initialize and Close.
  return GetText(*session, *state, "ImpInherentCapabilityDriverOperation::get_DriverSetup", true,
                 val, session->options->driverSetup);
}

std::int32_t ImpInherentCapabilityDriverOperation::get_IoResourceDescriptor(std::string* val) {
  return GetText(*session, *state, "ImpInherentCapabilityDriverOperation::get_IoResourceDescriptor",
                 true, val, session->options->resourceName);
}

std::int32_t ImpInherentCapabilityDriverOperation::get_LogicalName(std::string* val) {
  // Written out instead of using GetText, because this call logs the output pointer and GetText
  // logs no argument. The answer is an empty text, with or without a connection.
  CardOperation op(*session, *state, "ImpInherentCapabilityDriverOperation::get_LogicalName");
  op.Trace({op.Log().FormatPointer("val", val)});
  if (op.CheckOutput(val, "val")) val->clear();
  return op.Finish();
}

std::int32_t ImpInherentCapabilityDriverOperation::get_InterchangeCheck(bool* val) {
  return GetFlag(*session, *state, kInterchangeCheck, val);
}

std::int32_t ImpInherentCapabilityDriverOperation::put_InterchangeCheck(bool val) {
  return PutFlag(*session, *state, kInterchangeCheck, val);
}

std::int32_t ImpInherentCapabilityDriverOperation::get_Cache(bool* val) {
  return GetFlag(*session, *state, kCache, val);
}

// Changes the option alone; values already cached in the state are neither dropped nor refreshed.
std::int32_t ImpInherentCapabilityDriverOperation::put_Cache(bool val) {
  return PutFlag(*session, *state, kCache, val);
}

std::int32_t ImpInherentCapabilityDriverOperation::get_QueryInstrumentStatus(bool* val) {
  return GetFlag(*session, *state, kQueryInstrumentStatus, val);
}

std::int32_t ImpInherentCapabilityDriverOperation::put_QueryInstrumentStatus(bool val) {
  return PutFlag(*session, *state, kQueryInstrumentStatus, val);
}

std::int32_t ImpInherentCapabilityDriverOperation::get_RangeCheck(bool* val) {
  return GetFlag(*session, *state, kRangeCheck, val);
}

std::int32_t ImpInherentCapabilityDriverOperation::put_RangeCheck(bool val) {
  return PutFlag(*session, *state, kRangeCheck, val);
}

std::int32_t ImpInherentCapabilityDriverOperation::get_RecordCoercions(bool* val) {
  return GetFlag(*session, *state, kRecordCoercions, val);
}

std::int32_t ImpInherentCapabilityDriverOperation::put_RecordCoercions(bool val) {
  return PutFlag(*session, *state, kRecordCoercions, val);
}

std::int32_t ImpInherentCapabilityDriverOperation::get_Simulate(bool* val) {
  CardOperation op(*session, *state, "ImpInherentCapabilityDriverOperation::get_Simulate");
  op.Trace({});
  // The `&&` leaves `*val` untouched when either check fails; the connection is tested first and
  // so decides which error is reported.
  if (op.CheckConnected() && op.CheckOutput(val, "val")) *val = session->GetSimulate();
  return op.Finish();
}

std::int32_t ImpInherentCapabilityDriverOperation::put_Simulate(bool val) {
  CardOperation op(*session, *state, "ImpInherentCapabilityDriverOperation::put_Simulate");
  op.Trace({op.Log().FormatBool("val", val)});
  if (op.CheckConnected()) {
    const std::int32_t status = session->PutSimulate(val);
    // Any nonzero status is stored, a positive one included, so a warning from PutSimulate also
    // reaches Finish instead of being lost as success.
    if (status != 0) op.Fail(status);
  }
  return op.Finish();
}
