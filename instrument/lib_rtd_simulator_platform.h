// The card's serial number and the session's call log.
#pragma once

#include <cstdint>
#include <string>

class LibRTDSimulatorPlatform {
public:
    virtual ~LibRTDSimulatorPlatform() = default;

    virtual std::int32_t get_SerialNumber(std::string* serial) = 0;
    virtual std::int32_t CloseLogFile() = 0;
    virtual std::int32_t OpenLogFile(std::string fileName, std::string accessMode) = 0;
};
