// The card's trigger routing and its software trigger.
#pragma once

#include <cstdint>
#include <string>

class LibRTDSimulatorTrigger {
public:
    virtual ~LibRTDSimulatorTrigger() = default;

    virtual std::int32_t put_TriggerInput(std::int32_t value) = 0;
    virtual std::int32_t get_TriggerInput(std::int32_t* value) = 0;
    // The empty name means no reference channel.
    virtual std::int32_t put_TriggerOutputReferenceChannel(const std::string& chRef) = 0;
    virtual std::int32_t get_TriggerOutputReferenceChannel(std::string* chRef) = 0;
    virtual std::int32_t put_TriggerOutput(std::int32_t value) = 0;
    virtual std::int32_t get_TriggerOutput(std::int32_t* value) = 0;
    virtual std::int32_t SendSoftwareTrigger() = 0;
};
