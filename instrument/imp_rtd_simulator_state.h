// One session's cache of the card's settings and of the layer's own session facts.
// Operations write it after the card confirmed a value, and read it back only where
// a reply brings no value (above all in simulation); no getter answers from it
// instead of asking the card.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "instrument/rtd_simulator_records.h"
#include "instrument/state.h"

class ImpRTDSimulatorChannel;

class ImpRTDSimulatorState : public State {
 public:
  using ChannelList = std::vector<std::unique_ptr<ImpRTDSimulatorChannel>>;

  ImpRTDSimulatorState() = default;

  std::int32_t GetModuleType() const override;

  // Appends count records at their defaults; none for 0 or less. Throws
  // QORBException 0x80047056 when memory runs out (earlier records stay).
  void CreateChannelRecords(std::int32_t count);

  // The record of a 1-based channel number, or null when the cache holds none for it
  // (a card that reported fewer channels than the collection was built for).
  RTDSimulatorChannel* ChannelRecord(std::int32_t channelNumber);

  // Name to 1-based number through the channel collection's list: 0x800B4003 while
  // the collection does not exist or is empty, 0x80047020 for a name it lacks.
  // Names compare byte for byte.
  std::int32_t FindChannelNumber(const std::string& name, std::int32_t* channelNumber) const;
  // Number to name by the same list and codes.
  std::int32_t FindChannelName(std::int32_t channelNumber, std::string* name) const;

  std::int32_t channelCount = 8;
  bool BackplaneFailsafe = false;
  std::int32_t Mode = 1000;  // open
  std::int32_t Delay = 0;
  const ChannelList* channelList = nullptr;  // the channel collection's, not owned
  RTDSimulatorTrigger trigger;
  RTDSimulatorCalibration calibration;
  std::vector<RTDSimulatorChannel> channelRecords;
  std::int32_t cardIndex = 0;
  std::string manufacturer = "Norvane Instruments Corporation";
  std::string model = "qm3300-4251";
};
