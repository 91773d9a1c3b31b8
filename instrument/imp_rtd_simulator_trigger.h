// The card's trigger routing; requests address the card as a whole.
#pragma once

#include "instrument/lib_rtd_simulator_trigger.h"

class LibrarySession;
class ImpRTDSimulatorState;

// Holds no settings of its own; cached values live in the state's trigger record.
class ImpRTDSimulatorTrigger : public LibRTDSimulatorTrigger {
 public:
  ImpRTDSimulatorTrigger(LibrarySession& session, ImpRTDSimulatorState& state);

  std::int32_t put_TriggerInput(std::int32_t value) override;
  std::int32_t get_TriggerInput(std::int32_t* value) override;
  // An empty chRef selects no reference channel.
  std::int32_t put_TriggerOutputReferenceChannel(const std::string& chRef) override;
  // Gives an empty name when the card reports number 0.
  std::int32_t get_TriggerOutputReferenceChannel(std::string* chRef) override;
  std::int32_t put_TriggerOutput(std::int32_t value) override;
  std::int32_t get_TriggerOutput(std::int32_t* value) override;
  std::int32_t SendSoftwareTrigger() override;

 private:
  // Not owned; session and state must both outlive this object.
  LibrarySession* session;
  ImpRTDSimulatorState* state;
};
