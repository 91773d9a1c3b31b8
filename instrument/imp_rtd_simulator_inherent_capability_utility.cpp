/*
 * Resets and self-tests the card over the session's slot connections and returns the outcome as a
 * status code. Each method opens a CardOperation under its own log name, traces the call, checks
 * the connection and returns what Finish gives. Reset talks to the stack directly because it
 * spreads requests over several slots, while SelfTest needs one exchange and leaves it to
 * CardOperation. ResetWithDefaults builds on Reset.
 */
#include "instrument/imp_rtd_simulator_inherent_capability_utility.h"

#include <vector>

#include "access/error_queue.h"
#include "access/error_table.h"
#include "access/library_session.h"
#include "access/slot_connection_manager.h"
#include "access/slot_entry.h"
#include "access/stack.h"
#include "instrument/card_operation.h"
#include "instrument/reply_block.h"

ImpRTDSimulatorInherentCapabilityUtility::ImpRTDSimulatorInherentCapabilityUtility(
    LibrarySession& session, ImpRTDSimulatorState& state)
    : ImpInherentCapabilityUtility(session, state), cardSession(&session), cardState(&state) {}

// No exchange is made here; the connection check is the only step that can decide the result.
std::int32_t ImpRTDSimulatorInherentCapabilityUtility::Disable() {
  CardOperation op(*cardSession, *cardState, "ImpRTDSimulatorInherentCapabilityUtility::Disable");
  op.Trace({});
  op.CheckConnected();
  return op.Finish();
}

// Every card slot gets its reset request before the first reply is read, so the cards
// reset together. Unlike a single exchange, a failure does not stop the others: each
// later failure (or a card's warning) replaces the status.
std::int32_t ImpRTDSimulatorInherentCapabilityUtility::Reset() {
  CardOperation op(*cardSession, *cardState, "ImpRTDSimulatorInherentCapabilityUtility::Reset");
  op.Trace({});
  // Runs ahead of the connection check, so the queue is emptied even when that check fails.
  cardSession->errorQueue->Clear();
  if (op.CheckConnected()) {
    const std::vector<std::int32_t> cards =
        cardSession->slotManager->FindSlotsOfType(ModuleTypeRtdSimulator);
    // One transport serves all the cards; the slot index in each request picks the card.
    StackSession* transport = cardSession->slotManager->GetSession(0);
    std::int32_t status = 0;
    for (const std::int32_t index : cards) {
      const std::int32_t sent = StackSendRequest(transport, index, OpModuleReset, "");
      if (sent < 0) {
        status = sent;
      } else if (sent != 0) {
        status = StackErrArgumentMismatch;
      }
    }
    for (const std::int32_t card : cards) {
      // The receive call takes the slot index by address, so the loop's const value is copied
      // first.
      std::int32_t index = card;
      std::int32_t cardStatus = 0;
      const std::int32_t received =
          StackReceiveReply(transport, &index, StackReplyCode(OpModuleReset), "%4", &cardStatus);
      // The format has one conversion, so a result above 1 cannot match it. A cardStatus of 0
      // leaves an earlier status alone: replies of 3 and then 0 end as 3.
      if (received < 0) {
        status = received;
      } else if (received > 1) {
        status = StackErrArgumentMismatch;
      } else if (cardStatus != 0) {
        status = cardStatus;
      }
    }
    if (status != 0) op.Fail(status);
  }
  return op.Finish();
}

std::int32_t ImpRTDSimulatorInherentCapabilityUtility::ResetWithDefaults() {
  CardOperation op(*cardSession, *cardState,
                   "ImpRTDSimulatorInherentCapabilityUtility::ResetWithDefaults");
  op.Trace({});
  if (op.CheckConnected()) {
    // Reset runs as a logged operation of its own inside this one. A warning still lets the
    // defaults be applied: 5 applies them and is reported, -5 is only reported.
    const std::int32_t status = Reset();
    if (status >= 0) ApplyOptionDefaults();
    if (status != 0) op.Fail(status);
  }
  return op.Finish();
}

std::int32_t ImpRTDSimulatorInherentCapabilityUtility::SelfTest(std::int32_t* testResult,
                                                                std::string* testMessage) {
  CardOperation op(*cardSession, *cardState, "ImpRTDSimulatorInherentCapabilityUtility::SelfTest");
  op.Trace({});
  if (op.CheckConnected() && op.CheckOutput(testResult, "TestResult") &&
      op.CheckOutput(testMessage, "TestMessage")) {
    *testResult = 0;
    *testMessage = LookupErrorMessage(0);
    ReplyBlock<char> text;
    // The reply's leading %4 has no target in this list; the second fills testResult, and %a1
    // takes two targets, a count and an element pointer. A reply without text leaves the table's
    // message for 0 in place.
    op.Exchange(OpSelfTest, Body(""), Body("%4 %4 %a1", testResult, &text.count, &text.elements));
    if (op.Ok() && text.Arrived()) *testMessage = text.Text();
  }
  return op.Finish();
}
