// Low-level access a calibration needs: backplane analog bus and raw
// converter values of one channel.
#pragma once

#include <cstdint>
#include <string>

#include "instrument/read_write_property.h"

// Puts the backplane connection and a channel's raw converter values behind pure virtual methods
// that return a 32-bit status. The two backplane settings need no channel name with the call, so
// they can also be bound as properties. The raw values and gains take the name each time, which a
// ReadWriteProperty getter has no room for, so they are reached by calling the methods directly.
class LibRTDSimulatorCalibrationCard {
 public:
  virtual ~LibRTDSimulatorCalibrationCard() = default;

  virtual std::int32_t put_BackplaneConnectionEnabled(bool enable) = 0;
  virtual std::int32_t get_BackplaneConnectionEnabled(bool* enable) = 0;
  virtual std::int32_t put_BackplaneConnectionChannel(const std::string& channel) = 0;
  virtual std::int32_t get_BackplaneConnectionChannel(std::string* channel) = 0;
  virtual std::int32_t put_RawDac(std::string channelName, std::int32_t value) = 0;
  virtual std::int32_t get_RawDac(std::string channelName, std::int32_t* data) = 0;
  virtual std::int32_t put_RawDigipot(std::string channelName, std::int32_t value) = 0;
  virtual std::int32_t get_RawDigipot(std::string channelName, std::int32_t* data) = 0;
  virtual std::int32_t put_VoltageGain(std::string channelName, std::int32_t gain) = 0;
  virtual std::int32_t get_VoltageGain(std::string channelName, std::int32_t* gain) = 0;
  virtual std::int32_t put_CurrentGain(std::string channelName, std::int32_t gain) = 0;
  virtual std::int32_t get_CurrentGain(std::string channelName, std::int32_t* gain) = 0;
  virtual std::int32_t get_RawVoltage(std::string channelName, std::int32_t* data) = 0;
  virtual std::int32_t get_RawCurrent(std::string channelName, std::int32_t* data) = 0;

  ReadWriteProperty<LibRTDSimulatorCalibrationCard, bool> BackplaneConnectionEnabled;
  // The third argument makes Set take const std::string&, as put_BackplaneConnectionChannel does;
  // with the default the member pointer types would not match.
  ReadWriteProperty<LibRTDSimulatorCalibrationCard, std::string, const std::string&>
      BackplaneConnectionChannel;
};
