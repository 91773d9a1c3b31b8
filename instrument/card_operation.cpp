/*
 * Carries one card operation through its steps on two shared fields: `status_`, the code to
 * report, and `stopped_`, which makes the later checks do nothing. Failures are stored through
 * Fail, and Finish hands the code to the error queue, so an operation runs its steps in order and
 * returns what Finish gives.
 */
#include "instrument/card_operation.h"

#include "access/error_queue.h"
#include "access/library_session.h"
#include "access/slot_connection_manager.h"
#include "access/status_codes.h"

CardOperation::CardOperation(LibrarySession& session, ImpRTDSimulatorState& state, const char* logName)
    : session_(session), state_(state), logName_(logName), lock_(state.SessionLock()) {}

LogFile& CardOperation::Log() { return *session_.log; }

void CardOperation::Trace(std::initializer_list<LogText> texts) {
  if (session_.log->IsOpen()) session_.log->TraceCall(logName_, texts);
}

bool CardOperation::CheckConnected() {
  if (stopped_) return false;
  const std::int32_t code = state_.CheckConnected();
  if (code != 0) Fail(code);
  return !stopped_;
}

bool CardOperation::CheckOutput(const void* output, const char* parameter) {
  if (stopped_) return false;
  if (output == nullptr) {
    // Recorded here, where the parameter name is known; Finish passes on the code alone.
    session_.errorQueue->SetError(kIviNullPointer, logName_, parameter);
    Fail(kIviNullPointer);
  }
  return !stopped_;
}

RTDSimulatorChannel* CardOperation::ChannelRecord(std::int32_t channelNumber) {
  if (stopped_) return nullptr;
  RTDSimulatorChannel* record = state_.ChannelRecord(channelNumber);
  if (record == nullptr) Fail(kIviUnknownChannelName);
  return record;
}

// Overwrites any earlier code; the `stopped_` tests in the checks are what keep the first failure.
void CardOperation::Fail(std::int32_t code) {
  status_ = code;
  stopped_ = true;
}

std::int32_t CardOperation::Act(std::int32_t opcode, const std::int32_t* channel) {
  if (CheckConnected()) {
    if (channel != nullptr) {
      Exchange(opcode, Body("%4", channel), Body("%4"));
    } else {
      Exchange(opcode, Body(""), Body("%4"));
    }
  }
  return Finish();
}

std::int32_t CardOperation::Finish() { return session_.errorQueue->CheckStatus(status_); }

StackSession* CardOperation::Transport() { return session_.slotManager->GetSession(0); }

// A transport code is the status; any count other than none (simulation, or a reply
// without an argument frame) or the format's own is a malformed exchange.
bool CardOperation::CountMatches(std::int32_t result, std::int32_t expected) {
  // Example: the reply to a Get holds the status and one value, so `expected` is 2; results 2 and
  // 0 pass, 1 fails.
  if (result < 0) {
    Fail(result);
  } else if (result != 0 && result != expected) {
    Fail(StackErrArgumentMismatch);
  }
  return !stopped_;
}
