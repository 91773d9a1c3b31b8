/*
 * Supplies the identity texts for this card: description, identifier and supported models are
 * fixed, while manufacturer and model come from the shared state.
 */
#include "instrument/imp_rtd_simulator_inherent_capability_identity.h"

#include "instrument/imp_rtd_simulator_state.h"

// The state goes to the base class and is also kept here, because manufacturer and model are read
// from it.
ImpRTDSimulatorInherentCapabilityIdentity::ImpRTDSimulatorInherentCapabilityIdentity(
    LibrarySession& session, ImpRTDSimulatorState& state)
    : ImpInherentCapabilityIdentity(session, state), cardState(&state) {}

std::string ImpRTDSimulatorInherentCapabilityIdentity::DescriptionValue() {
  return "Software driver to interface with Norvane Instruments Tavelin RTDSimulator instruments";
}

std::string ImpRTDSimulatorInherentCapabilityIdentity::IdentifierValue() {
  return "QORBRTDSimulator";
}

std::string ImpRTDSimulatorInherentCapabilityIdentity::InstrumentManufacturerValue() {
  // Read at the time of the call, so a later change in the state shows up in the next call.
  return cardState->manufacturer;
}

// The card's model is known without asking: the mainframes would name themselves.
std::string ImpRTDSimulatorInherentCapabilityIdentity::InstrumentModelValue(std::int32_t* status) {
  // The caller may pass null when the status is of no interest.
  if (status != nullptr) *status = 0;
  return cardState->model;
}

std::string ImpRTDSimulatorInherentCapabilityIdentity::SupportedInstrumentModelsValue() {
  return "qm3300-4251";
}
