// The card's serial number and the session's call log.
#pragma once

#include "instrument/lib_rtd_simulator_platform.h"

class LibrarySession;
class ImpRTDSimulatorState;

class ImpRTDSimulatorPlatform : public LibRTDSimulatorPlatform {
 public:
  ImpRTDSimulatorPlatform(LibrarySession& session, ImpRTDSimulatorState& state);

  // In simulation this gives a fixed text and makes no exchange.
  std::int32_t get_SerialNumber(std::string* serial) override;
  std::int32_t CloseLogFile() override;
  // The call is traced only when the open succeeded.
  std::int32_t OpenLogFile(std::string fileName, std::string accessMode) override;

 private:
  // Not owned; must outlive this object, as must state.
  LibrarySession* session;
  ImpRTDSimulatorState* state;
};
