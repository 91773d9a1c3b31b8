// A driver root talking to an emulated mainframe with an RTD card in one slot, or
// running in simulation, plus the helpers the implementation-layer tests share.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "access/error_queue.h"
#include "access/library_session.h"
#include "access/qorb_exception.h"
#include "instrument/imp_rtd_simulator.h"
#include "instrument/imp_rtd_simulator_channel.h"
#include "instrument/imp_rtd_simulator_channels.h"
#include "tests/emulator/card_emulator.h"
#include "tests/emulator/rtd_card_model.h"

namespace instrument_test {

constexpr std::uint8_t kCardSlot = 1;
constexpr const char* kSimulatedOptions = "Simulate=True, DriverSetup=slots=(1=rtd)";

// The code an operation threw, 0 when it returned.
template <class Call>
std::int32_t CodeOf(Call&& call) {
  try {
    call();
    return 0;
  } catch (const QORBException& failure) {
    return failure.code;
  }
}

inline std::string ResourceOf(const emu::CardEmulator& mainframe) {
  return "TCPIP0::" + mainframe.Address() + "::INSTR";
}

class InstrumentTest : public ::testing::Test {
 protected:
  // A mainframe with one card in kCardSlot and an uninitialized root.
  void StartMainframe(emu::RtdCardSettings settings = emu::RtdCardSettings()) {
    mainframe = emu::CardEmulator::OnRandomLoopback();
    card = std::make_shared<emu::RtdCardModel>(settings);
    mainframe->Insert(kCardSlot, card);
    root = std::make_unique<ImpRTDSimulator>();
  }

  void InitializeOnCard(const std::string& slots = "slots=(1)") {
    root->Initialize(ResourceOf(*mainframe), false, false, "DriverSetup=" + slots);
    mainframe->ClearRequests();
  }

  void InitializeSimulated() {
    root = std::make_unique<ImpRTDSimulator>();
    root->Initialize("", false, false, kSimulatedOptions);
  }

  LibRTDSimulatorChannel& Channel(const std::string& name) { return *root->channels->Item.Get(name); }
  ImpRTDSimulatorState& Cache() { return *root->GetState(); }
  RTDSimulatorChannel& Record(std::int32_t number) { return *Cache().ChannelRecord(number); }

  // The card requests recorded since the last clear (the mainframe's own slot left out).
  std::vector<emu::RecordedRequest> CardRequests() const {
    std::vector<emu::RecordedRequest> out;
    for (const auto& request : mainframe->Requests()) {
      if (request.slot == kCardSlot) out.push_back(request);
    }
    return out;
  }

  std::unique_ptr<emu::CardEmulator> mainframe;
  std::shared_ptr<emu::RtdCardModel> card;
  std::unique_ptr<ImpRTDSimulator> root;
};

// Big-endian bytes of the values a request body carries.
inline std::vector<std::uint8_t> I32(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  return {static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16),
          static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)};
}
inline std::vector<std::uint8_t> Cat(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

}  // namespace instrument_test
