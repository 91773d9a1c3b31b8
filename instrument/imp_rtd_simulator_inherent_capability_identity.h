// This card's identity texts.
#pragma once

#include "instrument/imp_inherent_capability_identity.h"

class ImpRTDSimulatorState;

// Overrides the base class's text hooks with values for this card.
class ImpRTDSimulatorInherentCapabilityIdentity : public ImpInherentCapabilityIdentity {
 public:
  ImpRTDSimulatorInherentCapabilityIdentity(LibrarySession& session, ImpRTDSimulatorState& state);

  std::string DescriptionValue() override;
  std::string IdentifierValue() override;
  std::string InstrumentManufacturerValue() override;
  // Reports status 0 in each case, as no exchange is made.
  std::string InstrumentModelValue(std::int32_t* status) override;
  std::string SupportedInstrumentModelsValue() override;

 private:
  // Borrowed; it must outlive this object.
  ImpRTDSimulatorState* cardState;
};
