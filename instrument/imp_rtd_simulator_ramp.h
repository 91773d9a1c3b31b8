// Ramp settings of one channel, kept in the channel's cache record.
#pragma once

#include <string>

#include "instrument/lib_rtd_simulator_ramp.h"

// Used only by reference and pointer here, so no full definition is needed.
class LibrarySession;
class ImpRTDSimulatorState;

class ImpRTDSimulatorRamp : public LibRTDSimulatorRamp {
 public:
  ImpRTDSimulatorRamp(LibrarySession& session, ImpRTDSimulatorState& state,
                      const std::string& channelName, std::int32_t channelNumber);

  std::int32_t put_EndResistance(double value) override;
  std::int32_t get_EndResistance(double* value) override;
  std::int32_t put_RampTime(double value) override;
  std::int32_t get_RampTime(double* value) override;
  std::int32_t put_TriggerOutputLevel(double value) override;
  std::int32_t get_TriggerOutputLevel(double* value) override;
  // Settings sent before a failing step are not undone, although the cache stays unchanged.
  std::int32_t Configure(double endResistance, double rampTime, double triggerLevel) override;

 private:
  std::string name;
  // Goes into each request as it is and also selects the cache record, whose numbering starts at
  // 1.
  std::int32_t channelNumber;
  // Not owned, like state; both must outlive this object.
  LibrarySession* session;
  ImpRTDSimulatorState* state;
};
