// Generic identity capability: every getter answers from a value hook that a
// driver overrides with its own texts.
#pragma once

#include "instrument/lib_inherent_capability_identity.h"

class LibrarySession;
class ImpRTDSimulatorState;

class ImpInherentCapabilityIdentity : public LibInherentCapabilityIdentity {
 public:
  ImpInherentCapabilityIdentity(LibrarySession& session, ImpRTDSimulatorState& state);

  std::int32_t get_Description(std::string* val) override;
  std::int32_t get_Revision(std::string* val) override;
  std::int32_t get_Vendor(std::string* val) override;
  std::int32_t get_GroupCapabilities(std::string* val) override;
  std::int32_t get_Identifier(std::string* val) override;
  std::int32_t get_InstrumentFirmwareRevision(std::string* val) override;
  std::int32_t get_InstrumentManufacturer(std::string* val) override;
  std::int32_t get_InstrumentModel(std::string* val) override;
  std::int32_t get_SpecificationMajorVersion(std::int32_t* val) override;
  std::int32_t get_SpecificationMinorVersion(std::int32_t* val) override;
  std::int32_t get_SupportedInstrumentModels(std::string* val) override;

  // Value hooks; none of them fails.
  virtual std::string DescriptionValue();
  virtual std::string RevisionValue();
  virtual std::string VendorValue();
  virtual std::string GroupCapabilitiesValue();
  virtual std::string IdentifierValue();
  virtual std::string InstrumentManufacturerValue();
  // Asks every mainframe for its model; the last exchange's status goes to *status.
  virtual std::string InstrumentModelValue(std::int32_t* status);
  virtual std::int32_t SpecificationMajorVersionValue();
  virtual std::int32_t SpecificationMinorVersionValue();
  virtual std::string SupportedInstrumentModelsValue();

 protected:
  LibrarySession* session;
  ImpRTDSimulatorState* state;
};
