// Backplane analog bus and raw converter access of the card's channels.
#pragma once

#include "instrument/lib_rtd_simulator_calibration_card.h"

// Forward declarations are enough here, since the class only takes references and stores pointers.
class LibrarySession;
class ImpRTDSimulatorState;

// Offers the calibration card interface on top of a session and a state it does not own. It holds
// no setting itself: each method works through those two, so objects made on the same pair share
// the same cached flag.
class ImpRTDSimulatorCalibrationCard : public LibRTDSimulatorCalibrationCard {
 public:
  ImpRTDSimulatorCalibrationCard(LibrarySession& session, ImpRTDSimulatorState& state);

  std::int32_t put_BackplaneConnectionEnabled(bool enable) override;
  std::int32_t get_BackplaneConnectionEnabled(bool* enable) override;
  // The channel is given by name here and translated to a number before it is sent.
  std::int32_t put_BackplaneConnectionChannel(const std::string& channel) override;
  std::int32_t get_BackplaneConnectionChannel(std::string* channel) override;
  std::int32_t put_RawDac(std::string channelName, std::int32_t value) override;
  std::int32_t get_RawDac(std::string channelName, std::int32_t* data) override;
  std::int32_t put_RawDigipot(std::string channelName, std::int32_t value) override;
  std::int32_t get_RawDigipot(std::string channelName, std::int32_t* data) override;
  std::int32_t put_VoltageGain(std::string channelName, std::int32_t gain) override;
  std::int32_t get_VoltageGain(std::string channelName, std::int32_t* gain) override;
  std::int32_t put_CurrentGain(std::string channelName, std::int32_t gain) override;
  std::int32_t get_CurrentGain(std::string channelName, std::int32_t* gain) override;
  // Raw voltage and raw current are readings, so they have no put counterpart.
  std::int32_t get_RawVoltage(std::string channelName, std::int32_t* data) override;
  std::int32_t get_RawCurrent(std::string channelName, std::int32_t* data) override;

 private:
  // Borrowed, like the state below; both must live longer than this object.
  LibrarySession* session;
  ImpRTDSimulatorState* state;
};
