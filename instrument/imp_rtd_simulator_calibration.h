// Calibration mode, constants and data sets. The card keeps the data and
// checks the passwords; this object forwards a password and forgets it.
#pragma once

#include <memory>

#include "instrument/lib_rtd_simulator_calibration.h"

class LibrarySession;
class ImpRTDSimulatorState;
class ImpRTDSimulatorCalibrationCard;

class ImpRTDSimulatorCalibration : public LibRTDSimulatorCalibration {
 public:
  ImpRTDSimulatorCalibration(LibrarySession& session, ImpRTDSimulatorState& state);
  ~ImpRTDSimulatorCalibration() override;

  std::int32_t put_CalMode(bool mode) override;
  std::int32_t get_CalMode(bool* mode) override;
  std::int32_t Load(std::int32_t calibrationSet) override;
  std::int32_t Save(std::int32_t calibrationSet, std::int32_t password) override;
  std::int32_t Read(std::string channelName, std::int32_t type, double* value) override;
  std::int32_t Write(std::string channelName, std::int32_t type, double value) override;
  std::int32_t ReadFile(std::int32_t calibrationSet, std::string* text) override;
  std::int32_t WriteFile(std::int32_t calibrationSet, std::int32_t password,
                         std::string text) override;


 private:
  std::unique_ptr<ImpRTDSimulatorCalibrationCard> ownedCard;
  LibrarySession* session;
  ImpRTDSimulatorState* state;
};
