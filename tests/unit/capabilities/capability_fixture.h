// A driver root connected to one RTD card in slot 3 of an emulated mainframe on its
// own loopback address, with the channel collection filled and the request record
// cleared, so that each test sees only its own traffic.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "access/error_queue.h"
#include "access/library_session.h"
#include "access/qorb_exception.h"
#include "access/slot_connection_manager.h"
#include "instrument/imp_rtd_simulator.h"
#include "instrument/lib_inherent_capability_driver_operation.h"
#include "instrument/lib_inherent_capability_identity.h"
#include "instrument/lib_inherent_capability_utility.h"
#include "instrument/lib_rtd_simulator_calibration.h"
#include "instrument/lib_rtd_simulator_calibration_card.h"
#include "instrument/lib_rtd_simulator_channel.h"
#include "instrument/lib_rtd_simulator_channels.h"
#include "instrument/lib_rtd_simulator_platform.h"
#include "instrument/lib_rtd_simulator_preset.h"
#include "instrument/lib_rtd_simulator_ramp.h"
#include "instrument/lib_rtd_simulator_trigger.h"
#include "tests/emulator/card_emulator.h"
#include "tests/emulator/emu_body.h"
#include "tests/emulator/rtd_card_model.h"
#include "tests/unit/exchange_waits.h"

namespace capabilities {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kCardSlot = 3;

inline std::string ResourceOf(const emu::CardEmulator& mainframe) {
  return "TCPIP0::" + mainframe.Address() + "::INSTR";
}

// The status an operation returned, or the code of the exception it threw.
inline std::int32_t StatusOf(const std::function<std::int32_t()>& call) {
  try {
    return call();
  } catch (const QORBException& e) {
    return e.GetCode();
  }
}

// The message of the exception an operation threw; empty when it threw none.
inline std::string MessageOf(const std::function<std::int32_t()>& call) {
  try {
    call();
  } catch (const QORBException& e) {
    return e.GetMessage();
  }
  return std::string();
}

class CardSession : public ::testing::Test {
 protected:
  void SetUp() override {
    mainframe = emu::CardEmulator::OnRandomLoopback();
    card = std::make_shared<emu::RtdCardModel>();
    mainframe->Insert(kCardSlot, card);
    root = std::make_unique<ImpRTDSimulator>();
    ASSERT_EQ(0, root->Initialize(ResourceOf(*mainframe), false, false,
                                  "DriverSetup=slots=(3)"));
    exchange_waits::Patient(*Library().slotManager);
    std::int32_t count = 0;
    ASSERT_EQ(0, root->channels->get_Count(&count));
    ASSERT_EQ(8, count);
    mainframe->ClearRequests();
  }

  LibrarySession& Library() { return root->Session(); }
  ImpRTDSimulatorState& Cache() { return *root->GetState(); }
  LibRTDSimulatorChannel& Channel(const std::string& name) {
    return *root->channels->get_Item(name);
  }
  LibRTDSimulatorRamp& Ramp(const std::string& name) { return *Channel(name).ramp; }
  LibRTDSimulatorPreset& Preset(const std::string& name) { return *Channel(name).preset; }
  LibRTDSimulatorCalibrationCard& CalCard() { return *root->calibration->card; }

  // The card's requests of this test (the mainframe's own slot left out).
  std::vector<emu::RecordedRequest> CardRequests() const {
    std::vector<emu::RecordedRequest> found;
    for (const emu::RecordedRequest& r : mainframe->Requests()) {
      if (r.slot == kCardSlot) found.push_back(r);
    }
    return found;
  }

  std::unique_ptr<emu::CardEmulator> mainframe;
  std::shared_ptr<emu::RtdCardModel> card;
  std::unique_ptr<ImpRTDSimulator> root;
};

// The same root in simulation: no mainframe at all.
class SimulatedSession : public ::testing::Test {
 protected:
  void SetUp() override {
    root = std::make_unique<ImpRTDSimulator>();
    ASSERT_EQ(0, root->Initialize("", false, false, "Simulate=true, DriverSetup=slots=(1=rtd)"));
    std::int32_t count = 0;
    ASSERT_EQ(0, root->channels->get_Count(&count));
  }

  LibrarySession& Library() { return root->Session(); }
  ImpRTDSimulatorState& Cache() { return *root->GetState(); }
  LibRTDSimulatorChannel& Channel(const std::string& name) {
    return *root->channels->get_Item(name);
  }
  LibRTDSimulatorCalibrationCard& CalCard() { return *root->calibration->card; }

  std::unique_ptr<ImpRTDSimulator> root;
};

}  // namespace capabilities
