// The root of the implementation layer for one driver session: the inherent life
// cycle, this card's card-wide operations, and ownership of the library session (when
// it made it), the settings cache and every capability object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "instrument/imp_inherent.h"
#include "instrument/imp_rtd_simulator_state.h"
#include "instrument/lib_rtd_simulator.h"

class LibrarySession;
class ImpRTDSimulatorChannels;

class ImpRTDSimulator : public LibRTDSimulator, public ImpInherent {
 public:
  // Throws QORBException 0x80047056 when a member cannot be made.
  explicit ImpRTDSimulator(LibrarySession* sessionIn = nullptr);
  // Closes an initialized session; nothing it does throws.
  ~ImpRTDSimulator() override;

  std::int32_t Close() override;
  std::int32_t Initialize(const std::string& resourceName, bool idQuery, bool reset) override;
  std::int32_t Initialize(const std::string& resourceName, bool idQuery, bool reset,
                          const std::string& optionString) override;
  std::int32_t get_Initialized(bool* value) override;

  std::int32_t get_BackplaneFailsafe(bool* value) override;
  std::int32_t put_Mode(std::int32_t mode) override;
  std::int32_t get_Mode(std::int32_t* mode) override;
  std::int32_t put_Delay(std::int32_t delay) override;
  std::int32_t get_Delay(std::int32_t* delay) override;
  std::int32_t Initiate() override;
  std::int32_t Abort() override;

  ImpRTDSimulatorState* GetState() { return state.get(); }
  LibrarySession& Session() { return *ImpInherent::session; }

 protected:
  std::int32_t InitializeInstrument(bool reset) override;
  std::int32_t CloseInstrument() override;

 private:
  void MakeMembers();
  void DeleteMembers();
  std::int32_t ReadChannelCount();

  std::unique_ptr<ImpRTDSimulatorState> state;
  // The capability objects; the public pointers of LibRTDSimulator view them.
  std::unique_ptr<LibInherentCapabilityDriverOperation> ownedDriverOperation;
  std::unique_ptr<LibInherentCapabilityIdentity> ownedIdentity;
  std::unique_ptr<LibInherentCapabilityUtility> ownedUtility;
  std::unique_ptr<LibRTDSimulatorPlatform> ownedPlatform;
  std::unique_ptr<LibRTDSimulatorTrigger> ownedTrigger;
  std::unique_ptr<LibRTDSimulatorCalibration> ownedCalibration;
  std::unique_ptr<ImpRTDSimulatorChannels> ownedChannels;
};

// The only entry into this layer from outside it: a root that makes and owns its
// library session. Deleted through the virtual destructor.
LibRTDSimulator* CreateImpRTDSimulator();
