// The card's trigger routing and its software trigger.
#pragma once

#include <cstdint>
#include <string>

#include "instrument/read_write_property.h"

// Pairs a put and a get for each routing setting, and each pair has a binding that calls the same
// virtual methods once it is filled. SendSoftwareTrigger carries no value and so has no binding.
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

  ReadWriteProperty<LibRTDSimulatorTrigger, std::int32_t> TriggerInput;
  // The text is read by value but set by const reference, so SetArg has to be named to match the
  // setter's signature.
  ReadWriteProperty<LibRTDSimulatorTrigger, std::string, const std::string&>
      TriggerOutputReferenceChannel;
  ReadWriteProperty<LibRTDSimulatorTrigger, std::int32_t> TriggerOutput;
};
