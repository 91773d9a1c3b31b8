// The channel collection: one channel object per channel the card reported, made on
// first use, named "CH1" onward and never rebuilt while the root lives.
#pragma once

#include <cstdint>
#include <string>

#include "instrument/imp_rtd_simulator_state.h"
#include "instrument/lib_rtd_simulator_channels.h"

class LibrarySession;

class ImpRTDSimulatorChannels : public LibRTDSimulatorChannels {
 public:
  // Publishes the (still empty) list in the cache, where channel names are looked up.
  ImpRTDSimulatorChannels(LibrarySession& session, ImpRTDSimulatorState& state);
  // Deletes the channel objects, last first.
  ~ImpRTDSimulatorChannels() override;
  ImpRTDSimulatorChannels(const ImpRTDSimulatorChannels&) = delete;
  ImpRTDSimulatorChannels& operator=(const ImpRTDSimulatorChannels&) = delete;

  std::int32_t get_Count(std::int32_t* count) override;
  LibRTDSimulatorChannel* get_Item(const std::string& channelName) override;
  std::string get_Name(std::int32_t index) override;

  // The fill step: makes the channel objects when the list is empty.
  void CreateChannels();
  void DeleteChannels();

 private:
  ImpRTDSimulatorState::ChannelList channelList;
  LibrarySession* session;
  ImpRTDSimulatorState* state;
};
