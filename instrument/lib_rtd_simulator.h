// The RTD simulator card as the COM layer holds it: the life cycle, the card-wide
// operations, three property bindings and the capability objects. The root
// implementation's constructor sets the bindings and the pointers; the pointed-to
// objects belong to the root.
#pragma once

#include <cstdint>

#include "instrument/lib_inherent.h"
#include "instrument/read_only_property.h"
#include "instrument/read_write_property.h"

class LibInherentCapabilityUtility;
class LibInherentCapabilityDriverOperation;
class LibInherentCapabilityIdentity;
class LibRTDSimulatorChannels;
class LibRTDSimulatorTrigger;
class LibRTDSimulatorPlatform;
class LibRTDSimulatorCalibration;

class LibRTDSimulator : public LibInherent {
 public:
  virtual std::int32_t get_BackplaneFailsafe(bool* value) = 0;
  virtual std::int32_t put_Mode(std::int32_t mode) = 0;
  virtual std::int32_t get_Mode(std::int32_t* mode) = 0;
  virtual std::int32_t put_Delay(std::int32_t delay) = 0;
  virtual std::int32_t get_Delay(std::int32_t* delay) = 0;
  virtual std::int32_t Initiate() = 0;
  virtual std::int32_t Abort() = 0;

  ReadOnlyProperty<LibRTDSimulator, bool> Initialized;
  LibInherentCapabilityUtility* utility = nullptr;
  LibInherentCapabilityDriverOperation* driverOperation = nullptr;
  LibInherentCapabilityIdentity* identity = nullptr;
  ReadOnlyProperty<LibRTDSimulator, bool> BackplaneFailsafe;
  ReadWriteProperty<LibRTDSimulator, std::int32_t> Mode;
  LibRTDSimulatorChannels* channels = nullptr;
  LibRTDSimulatorTrigger* trigger = nullptr;
  LibRTDSimulatorPlatform* platform = nullptr;
  LibRTDSimulatorCalibration* calibration = nullptr;
};
