// Texts and numbers that name the driver and the instrument.
#pragma once

#include <cstdint>
#include <string>

#include "instrument/read_only_property.h"

// Nothing here can be set: there are no put_ methods, and the properties are all read-only.
// Results come through the pointer, while the return value is a status code.
class LibInherentCapabilityIdentity {
 public:
  // Lets an implementation be destroyed through a pointer to this interface.
  virtual ~LibInherentCapabilityIdentity() = default;

  virtual std::int32_t get_Description(std::string* val) = 0;
  virtual std::int32_t get_Revision(std::string* val) = 0;
  virtual std::int32_t get_Vendor(std::string* val) = 0;
  virtual std::int32_t get_GroupCapabilities(std::string* val) = 0;
  virtual std::int32_t get_Identifier(std::string* val) = 0;
  virtual std::int32_t get_InstrumentFirmwareRevision(std::string* val) = 0;
  virtual std::int32_t get_InstrumentManufacturer(std::string* val) = 0;
  virtual std::int32_t get_InstrumentModel(std::string* val) = 0;
  // The two version numbers are the only integers in this group; the other values are text.
  virtual std::int32_t get_SpecificationMajorVersion(std::int32_t* val) = 0;
  virtual std::int32_t get_SpecificationMinorVersion(std::int32_t* val) = 0;
  virtual std::int32_t get_SupportedInstrumentModels(std::string* val) = 0;

  // Declared but not bound here; a derived class must attach the matching get_ method before a
  // property can be used.
  ReadOnlyProperty<LibInherentCapabilityIdentity, std::string> Description;
  ReadOnlyProperty<LibInherentCapabilityIdentity, std::string> Revision;
  ReadOnlyProperty<LibInherentCapabilityIdentity, std::string> Vendor;
  ReadOnlyProperty<LibInherentCapabilityIdentity, std::string> GroupCapabilities;
  ReadOnlyProperty<LibInherentCapabilityIdentity, std::string> Identifier;
  ReadOnlyProperty<LibInherentCapabilityIdentity, std::string> InstrumentFirmwareRevision;
  ReadOnlyProperty<LibInherentCapabilityIdentity, std::string> InstrumentManufacturer;
  ReadOnlyProperty<LibInherentCapabilityIdentity, std::string> InstrumentModel;
  // The value type has to match the getter's output pointer, hence int32 here and not string.
  ReadOnlyProperty<LibInherentCapabilityIdentity, std::int32_t> SpecificationMajorVersion;
  ReadOnlyProperty<LibInherentCapabilityIdentity, std::int32_t> SpecificationMinorVersion;
  ReadOnlyProperty<LibInherentCapabilityIdentity, std::string> SupportedInstrumentModels;
};
