// One channel of the card. Every request carries the channel number first and goes to
// the card's slot; values are kept in the channel's record of the settings cache.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "instrument/lib_rtd_simulator_channel.h"

// Ramp and preset are only declared here, so code that uses them needs their own headers.
class LibrarySession;
class ImpRTDSimulatorState;
class ImpRTDSimulatorRamp;
class ImpRTDSimulatorPreset;

// Ties a channel name and number to the shared session and state, and owns the ramp and preset of
// that channel. The name and number are set once by the constructor and no method changes them.
class ImpRTDSimulatorChannel : public LibRTDSimulatorChannel {
 public:
  ImpRTDSimulatorChannel(LibrarySession& session, ImpRTDSimulatorState& state,
                         const std::string& name, std::int32_t channelNumber);
  // Defined in the source file because deleting the ramp and preset through unique_ptr needs their
  // complete types.
  ~ImpRTDSimulatorChannel() override;
  // A copy is ruled out, as the properties and the ramp and preset pointers belong to exactly one
  // object.
  ImpRTDSimulatorChannel(const ImpRTDSimulatorChannel&) = delete;
  ImpRTDSimulatorChannel& operator=(const ImpRTDSimulatorChannel&) = delete;

  std::int32_t put_Enabled(bool value) override;
  std::int32_t get_Enabled(bool* value) override;
  std::int32_t put_Output(double value) override;
  std::int32_t get_Output(double* value) override;
  std::int32_t get_LatchedOverCurrent(bool* value) override;
  std::int32_t get_OverCurrent(bool* value) override;
  std::int32_t put_EUConversion(std::int32_t unit) override;
  std::int32_t get_EUConversion(std::int32_t* unit) override;
  std::int32_t put_RTDType(std::int32_t sensorType) override;
  std::int32_t get_RTDType(std::int32_t* sensorType) override;
  std::int32_t get_MeasuredCurrent(double* milliamperes) override;
  std::int32_t get_MeasuredResistance(double* ohms) override;
  std::int32_t ConfigureTemperature(std::int32_t sensorType, std::int32_t unit) override;
  // Adds three values at the end of the vector and keeps what is already there.
  std::int32_t GetCoefficients(std::vector<double>* coefficients) override;
  std::int32_t ResetOverCurrent() override;

  // The collection compares this text with the requested name to find a channel.
  const std::string& GetName() const { return name; }
  std::int32_t GetChannelNumber() const { return channelNumber; }

 private:
  // Owners behind the plain ramp and preset pointers that the constructor sets.
  std::unique_ptr<ImpRTDSimulatorRamp> ownedRamp;
  std::unique_ptr<ImpRTDSimulatorPreset> ownedPreset;
  std::string name;
  // Starts at 1 for the first channel; requests take its address.
  std::int32_t channelNumber;
  LibrarySession* session;
  ImpRTDSimulatorState* state;
};
