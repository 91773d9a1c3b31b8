/*
 * Routes the card's trigger input and output, names the reference channel of the output and fires
 * a software trigger. The two integer settings share a pair of helpers driven by constant entries.
 * The reference channel has its own code because callers use names while the card uses numbers, so
 * the state's channel list translates both ways. Its cached copy holds the name, not the number.
 */
#include "instrument/imp_rtd_simulator_trigger.h"

#include "access/library_session.h"
#include "access/status_codes.h"
#include "instrument/card_operation.h"

namespace {

using Lib = LibRTDSimulatorTrigger;

// The reference channel the card reports when simulating: a channel that does not exist.
constexpr const char* kSimulatedChannel = "CH0";

// One int32 routing setting of the trigger record.
struct TriggerValue {
  const char* putName;
  const char* getName;
  std::int32_t putCode;
  std::int32_t getCode;
  // Selects the field inside the state's single trigger record, so no channel number is needed to
  // find it.
  std::int32_t RTDSimulatorTrigger::*field;
};

// Filled by position, with the put code before the get code; the field must belong to the same
// setting, or the helpers would cache the value under the wrong one.
constexpr TriggerValue kTriggerInput{"ImpRTDSimulatorTrigger::put_TriggerInput",
                                     "ImpRTDSimulatorTrigger::get_TriggerInput", 0x000B011F,
                                     0x000B0120, &RTDSimulatorTrigger::TriggerInput};
constexpr TriggerValue kTriggerOutput{"ImpRTDSimulatorTrigger::put_TriggerOutput",
                                      "ImpRTDSimulatorTrigger::get_TriggerOutput", 0x000B011D,
                                      0x000B011E, &RTDSimulatorTrigger::TriggerOutput};

std::int32_t PutTrigger(LibrarySession& session, ImpRTDSimulatorState& state,
                        const TriggerValue& setting, std::int32_t value) {
  CardOperation op(session, state, setting.putName);
  op.Trace({op.Log().FormatInt("value", value)});
  // The null channel pointer marks a request without a channel number; the setting belongs to the
  // card as a whole.
  return op.Put(setting.putCode, nullptr, value, InState(&ImpRTDSimulatorState::trigger, setting.field));
}

std::int32_t GetTrigger(LibrarySession& session, ImpRTDSimulatorState& state,
                        const TriggerValue& setting, std::int32_t* value) {
  CardOperation op(session, state, setting.getName);
  op.Trace({});
  return op.Get(setting.getCode, nullptr, value, InState(&ImpRTDSimulatorState::trigger, setting.field), "value");
}

}  // namespace

ImpRTDSimulatorTrigger::ImpRTDSimulatorTrigger(LibrarySession& session, ImpRTDSimulatorState& state)
    : session(&session), state(&state) {
  // The bound methods are virtual, so using a property runs the override in this class.
  TriggerInput = {this, &Lib::get_TriggerInput, &Lib::put_TriggerInput};
  TriggerOutputReferenceChannel = {this, &Lib::get_TriggerOutputReferenceChannel,
                                   &Lib::put_TriggerOutputReferenceChannel};
  TriggerOutput = {this, &Lib::get_TriggerOutput, &Lib::put_TriggerOutput};
}

std::int32_t ImpRTDSimulatorTrigger::put_TriggerInput(std::int32_t value) {
  return PutTrigger(*session, *state, kTriggerInput, value);
}

std::int32_t ImpRTDSimulatorTrigger::get_TriggerInput(std::int32_t* value) {
  return GetTrigger(*session, *state, kTriggerInput, value);
}

// The card takes a channel number, 0 for none; the empty name means none.
std::int32_t ImpRTDSimulatorTrigger::put_TriggerOutputReferenceChannel(const std::string& chRef) {
  CardOperation op(*session, *state, "ImpRTDSimulatorTrigger::put_TriggerOutputReferenceChannel");
  op.Trace({op.Log().FormatString("chRef", chRef)});
  if (op.CheckConnected()) {
    // Zero is what goes out for an empty name, as the lookup is then skipped.
    std::int32_t number = 0;
    if (!chRef.empty() && state->FindChannelNumber(chRef, &number) != 0) {
      // No channel objects yet means no channel of that name either.
      op.Fail(kIviUnknownChannelName);
    }
    // There is no early exit after an unknown name, so this relies on Exchange refusing to run
    // once the operation has failed. Otherwise number, still 0, would tell the card to use no
    // reference channel. The cache takes the name only after a successful exchange.
    if (op.Exchange(0x000B0121, Body("%4", &number), Body("%4"))) {
      state->trigger.TriggerOutputReferenceChannel = chRef;
    }
  }
  return op.Finish();
}

std::int32_t ImpRTDSimulatorTrigger::get_TriggerOutputReferenceChannel(std::string* chRef) {
  CardOperation op(*session, *state, "ImpRTDSimulatorTrigger::get_TriggerOutputReferenceChannel");
  op.Trace({});
  if (op.CheckConnected() && op.CheckOutput(chRef, "chRef")) {
    if (session->GetSimulate()) {
      *chRef = kSimulatedChannel;
      // The cache follows the simulated answer, although no exchange took place.
      state->trigger.TriggerOutputReferenceChannel = kSimulatedChannel;
    } else {
      std::int32_t number = 0;
      // The reply's first %4 has no target in this list; the second one fills number.
      if (op.Exchange(0x000B0122, Body(""), Body("%4 %4", &number))) {
        std::string name;  // number 0: no reference channel
        // Zero must bypass the lookup, which accepts numbers from 1 only and would report an
        // unknown channel. A reply of 3 gives the name of the third channel in the list.
        const std::int32_t found = number == 0 ? 0 : state->FindChannelName(number, &name);
        if (found != 0) {
          // The caller's string and the cached name both keep their old content on this path.
          op.Fail(found);
        } else {
          *chRef = name;
          state->trigger.TriggerOutputReferenceChannel = name;
        }
      }
    }
  }
  return op.Finish();
}

std::int32_t ImpRTDSimulatorTrigger::put_TriggerOutput(std::int32_t value) {
  return PutTrigger(*session, *state, kTriggerOutput, value);
}

std::int32_t ImpRTDSimulatorTrigger::get_TriggerOutput(std::int32_t* value) {
  return GetTrigger(*session, *state, kTriggerOutput, value);
}

std::int32_t ImpRTDSimulatorTrigger::SendSoftwareTrigger() {
  CardOperation op(*session, *state, "ImpRTDSimulatorTrigger::SendSoftwareTrigger");
  op.Trace({});
  // Carries neither a channel nor a value, so there is nothing to cache.
  return op.Act(0x000B0123, nullptr);
}
