// The driver DLL under soak through its C functions: each cycle a session opened with
// QORBRTDSimulator_InitWithOptions on the card emulator (a process of its own), driven
// through the exports and closed with QORBRTDSimulator_close. The driver class and the
// IVI Configuration Server (the stand-in, with no store) come from their DLLs' class
// objects, registered for this process, as on a machine where both are installed,
// and no registry entry is needed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The COM declarations first: the public header then leaves the enumerations to them.
#include <windows.h>

#include "qorb_rtd_simulator.h"

#include "capi/QORBRTDSimulator.h"
#include "tests/soak/emulator_process.h"
#include "tests/soak/soak_runner.h"

namespace soak {

class CapiSoakTarget : public SoakTarget {
 public:
  // Throws std::runtime_error when the class object or the emulator is not there.
  explicit CapiSoakTarget(int emulatorSeconds);
  ~CapiSoakTarget() override;

  std::vector<Figure> Figures() const override;
  bool Open(std::string* why) override;
  bool Operate(std::int64_t index, std::string* why) override;
  void ProbeOpenSession() override;
  bool Close(std::string* why) override;
  std::vector<std::int64_t> Probe() override;

 private:
  std::string ErrorText();

  std::vector<DWORD> classCookies_;
  std::unique_ptr<EmulatorProcess> emulator_;
  ViSession vi_ = VI_NULL;
  std::int64_t connectionsInSession_;
};

}  // namespace soak
