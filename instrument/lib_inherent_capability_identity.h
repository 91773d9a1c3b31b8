// Texts and numbers that name the driver and the instrument.
#pragma once

#include <cstdint>
#include <string>

class LibInherentCapabilityIdentity {
public:
    virtual ~LibInherentCapabilityIdentity() = default;

    virtual std::int32_t get_Description(std::string* val) = 0;
    virtual std::int32_t get_Revision(std::string* val) = 0;
    virtual std::int32_t get_Vendor(std::string* val) = 0;
    virtual std::int32_t get_GroupCapabilities(std::string* val) = 0;
    virtual std::int32_t get_Identifier(std::string* val) = 0;
    virtual std::int32_t get_InstrumentFirmwareRevision(std::string* val) = 0;
    virtual std::int32_t get_InstrumentManufacturer(std::string* val) = 0;
    virtual std::int32_t get_InstrumentModel(std::string* val) = 0;
    virtual std::int32_t get_SpecificationMajorVersion(std::int32_t* val) = 0;
    virtual std::int32_t get_SpecificationMinorVersion(std::int32_t* val) = 0;
    virtual std::int32_t get_SupportedInstrumentModels(std::string* val) = 0;
};
