// The card's channels, made on first use and named "CH1" onward. The bindings are
// filled by the implementation's constructor; the COM layer reads Count and Item.
#pragma once

#include <cstdint>
#include <string>

#include "instrument/read_only_property.h"

class LibRTDSimulatorChannel;

class LibRTDSimulatorChannels {
 public:
  virtual ~LibRTDSimulatorChannels() = default;

  virtual std::int32_t get_Count(std::int32_t* count) = 0;
  // The channel whose name equals the argument exactly; owned by the collection.
  virtual LibRTDSimulatorChannel* get_Item(const std::string& channelName) = 0;
  // The name of the channel with a 1-based index.
  virtual std::string get_Name(std::int32_t index) = 0;

  ReadOnlyProperty<LibRTDSimulatorChannels, std::int32_t> Count;
  ReadOnlyProperty<LibRTDSimulatorChannels, LibRTDSimulatorChannel*, const std::string&> Item;
  ReadOnlyProperty<LibRTDSimulatorChannels, std::string, std::int32_t> Name;
};
