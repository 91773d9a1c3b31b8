// Preset mode and preset points of one channel; the points stay on the card.
#pragma once

#include <string>

#include "instrument/lib_rtd_simulator_preset.h"

class LibrarySession;
class ImpRTDSimulatorState;

class ImpRTDSimulatorPreset : public LibRTDSimulatorPreset {
 public:
  // A point list holds 2 to 10 points, both ways.
  static constexpr std::size_t MinPresetPoints = 2;
  static constexpr std::size_t MaxPresetPoints = 10;

  ImpRTDSimulatorPreset(LibrarySession& session, ImpRTDSimulatorState& state,
                        const std::string& channelName, std::int32_t channelNumber);

  std::int32_t put_Mode(std::int32_t value) override;
  std::int32_t get_Mode(std::int32_t* value) override;
  std::int32_t PutPresetPoints(std::vector<double> points) override;
  std::int32_t GetPresetPoints(std::vector<double>* points) override;

 private:
  std::string name;
  std::int32_t channelNumber;
  LibrarySession* session;
  ImpRTDSimulatorState* state;
};
