// The hardware-in-the-loop fixture: every test here needs a live RTD card and
// nothing else, so it runs the same against real hardware and the emulator.
//
// QORB_CARD_ADDRESS selects the card:
//   "host"       a mainframe by host name or IPv4 address, always on port 7117;
//                the card is the first slot whose module type is the RTD card's
//                (slots asked from 1 up to the end-of-scan answer)
//   "host:slot"  the same mainframe with the card in that slot (1 to 255)
// Unset or empty: a mainframe of the test's own on a random 127.x.y.z address,
// port 7117, with an RTD card in slot kEmulatedSlot.
// A value of another form fails the test with the reason, never falls back.
//
// Against the emulator, every test must leave the card holding what it held before
// the test: the fixture compares the two and fails the test on any difference. The
// emulated card starts from settings other than its power-on ones, so that putting
// back a default instead of what was found shows as a difference too.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/emulator/card_emulator.h"
#include "tests/emulator/raw_client.h"
#include "tests/emulator/rtd_card_model.h"
#include "tests/hil/card_state_text.h"

namespace hil {

constexpr const char* kAddressVariable = "QORB_CARD_ADDRESS";
constexpr std::uint8_t kEmulatedSlot = 3;
constexpr std::uint16_t kCardPort = emu::kMainframePort;

struct CardAddress {
  std::string host;
  std::optional<std::uint8_t> slot;
};

// nullopt for text that is not "host" or "host:slot".
inline std::optional<CardAddress> ParseCardAddress(const std::string& text) {
  CardAddress a;
  std::size_t colon = text.rfind(':');
  a.host = text.substr(0, colon);
  if (a.host.empty() || a.host.find_first_of(" \t:") != std::string::npos) return std::nullopt;
  if (colon == std::string::npos) return a;
  std::string digits = text.substr(colon + 1);
  if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  int slot = std::stoi(digits);
  if (slot < 1 || slot > 255) return std::nullopt;
  a.slot = static_cast<std::uint8_t>(slot);
  return a;
}

// Asks slots 1, 2, ... for their module type until the end-of-scan answer;
// the first slot that holds the RTD card, or nullopt.
inline std::optional<std::uint8_t> FindRtdSlot(emu::RawClient& client) {
  for (int slot = 1; slot <= 255; ++slot) {
    auto reply = client.Call(static_cast<std::uint8_t>(slot), emu::kOpModuleType);
    if (!reply.arguments) return std::nullopt;
    emu::BodyReader body(*reply.arguments);
    std::int32_t status = body.I32();
    std::int32_t type = body.I32();
    if (status != 0 || type == emu::kEndOfScanType) return std::nullopt;
    if (type == emu::kRtdModuleType) return static_cast<std::uint8_t>(slot);
  }
  return std::nullopt;
}

// A card someone has used: mode, trigger input and a few channel settings away from
// their power-on values.
inline void LivedIn(emu::RtdCard& card) {
  card.state.mode = emu::rtd::kModeResistance;
  card.state.triggerInput = emu::rtd::kTriggerInputSoftware + 2;
  card.state.triggerReferenceChannel = 3;
  emu::RtdChannelState& ch1 = card.state.channels.at(0);
  ch1.voltageGain = emu::rtd::kGainX10;
  ch1.output = 1234.5;
  ch1.unit = emu::rtd::kUnitKelvin;
  emu::RtdChannelState& ch2 = card.state.channels.at(1);
  ch2.rampTime = 2.0;
  ch2.presetMode = emu::rtd::kPresetEnd;
  ch2.presetPoints = {100.0, 200.0, 300.0};
  ch2.rtdType = emu::rtd::kTypeFirst + 3;
}

class HilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* env = std::getenv(kAddressVariable);
    if (env == nullptr || *env == '\0') {
      emulator_ = emu::CardEmulator::OnRandomLoopback(kCardPort);
      card_ = std::make_shared<emu::RtdCardModel>();
      card_->Modify(LivedIn);
      emulator_->Insert(kEmulatedSlot, card_);
      host_ = emulator_->Address();
      slot_ = kEmulatedSlot;
      found_ = StateLines(card_->State());
      return;
    }
    std::optional<CardAddress> a = ParseCardAddress(env);
    ASSERT_TRUE(a) << kAddressVariable << "=\"" << env << "\" is neither \"host\" nor \"host:slot\"";
    host_ = a->host;
    if (a->slot) {
      slot_ = *a->slot;
      return;
    }
    emu::RawClient client = Connect();
    std::optional<std::uint8_t> found = FindRtdSlot(client);
    ASSERT_TRUE(found) << "no RTD card in the mainframe at " << host_;
    slot_ = *found;
  }

  // Derived fixtures put the card back first, then call this.
  void TearDown() override {
    if (!card_) return;
    for (const std::string& change : StateChanges(found_, StateLines(card_->State()))) {
      ADD_FAILURE() << "the test left the card changed: " << change;
    }
  }

  emu::RawClient Connect() const { return emu::RawClient(host_, kCardPort); }
  // The card as the driver names it.
  std::string Resource() const { return "TCPIP0::" + host_ + "::INSTR"; }
  std::string Options() const { return "DriverSetup=slots=(" + std::to_string(slot_) + ")"; }

  const std::string& Host() const { return host_; }
  std::uint8_t Slot() const { return slot_; }
  // The emulated mainframe, or null against real hardware.
  emu::CardEmulator* Emulator() const { return emulator_.get(); }

 private:
  std::unique_ptr<emu::CardEmulator> emulator_;
  std::shared_ptr<emu::RtdCardModel> card_;  // the emulated card
  std::vector<std::string> found_;           // what it held when the test began
  std::string host_;
  std::uint8_t slot_ = 0;
};

}  // namespace hil
