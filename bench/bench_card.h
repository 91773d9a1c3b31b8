// The emulated card every benchmark talks to, and the raw frame client that is the
// reference: the same set and get of a channel's output as bare frames over a
// connection of its own, with nothing of the driver on the way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bench/bench_measure.h"
#include "bench/bench_ports.h"
#include "tests/emulator/card_emulator.h"
#include "tests/emulator/emu_body.h"
#include "tests/emulator/mainframe_module.h"
#include "tests/emulator/raw_client.h"
#include "tests/emulator/rtd_card_model.h"

namespace bench {

constexpr std::uint8_t kCardSlot = 1;
// The card's operations the raw client makes.
enum CardOp : std::uint32_t { kOpChannelCount = 0x000B0001, kOpPutOutput = 0x000B0100, kOpGetOutput = 0x000B0101 };

// A mainframe of its own on a loopback address with the RTD card in slot 1.
struct EmulatedCard {
  std::unique_ptr<emu::CardEmulator> mainframe = emu::CardEmulator::OnRandomLoopback();
  EmulatedCard() { mainframe->Insert(kCardSlot, std::make_shared<emu::RtdCardModel>()); }
  std::string Resource() const { return "TCPIP0::" + mainframe->Address() + "::INSTR"; }
};

// The option string of a session on that card, and of one in simulation.
constexpr const char* kCardOptions = "DriverSetup=slots=(1)";
constexpr const char* kSimulatedOptions = "Simulate=True, DriverSetup=slots=(1=rtd)";

// A value per call that the card keeps exactly (whole ohms).
inline double OhmsFor(int call) { return 100.0 + call % 100; }

// The reference client: its own connection to the card, opened as a session opens it.
class RawCard {
 public:
  explicit RawCard(const EmulatedCard& card) : client_(card.mainframe->Address(), emu::kMainframePort) {
    CountConnection();
    client_.Call(kCardSlot, emu::kOpModuleOpen);
  }
  // One round trip: the output of a channel set.
  void Put(int channel, double ohms) {
    client_.Call(kCardSlot, kOpPutOutput, emu::BodyWriter().I32(channel).Double(ohms).Take());
  }
  // One round trip: the output of a channel read (the reply is checked, not decoded).
  void Get(int channel) { client_.Call(kCardSlot, kOpGetOutput, emu::BodyWriter().I32(channel).Take()); }
  // The card operation every benchmark times: a set and a read back of CH1's output.
  void Pair(int call) {
    Put(1, OhmsFor(call));
    Get(1);
  }

 private:
  emu::RawClient client_;
};

// What a session's Initialize and Close put on the wire, made by a raw client, frame for
// frame in the driver's order: a connection, the card's open and channel-count requests,
// the two identity reads (the mainframe's firmware, the card's serial number), the closing
// requests of the card and of the mainframe's own slot, and the connection closed. The
// reference for the time a session takes that is not the driver's (connection set-up, the
// emulator's side).
inline void RawSession(const EmulatedCard& card) {
  CountConnection();
  emu::RawClient client(card.mainframe->Address(), emu::kMainframePort);
  client.Call(kCardSlot, emu::kOpModuleOpen);
  client.Call(kCardSlot, kOpChannelCount);
  client.Call(0, emu::kOpMainframeFirmware);
  client.Call(kCardSlot, emu::kOpModuleSerial);
  client.Call(kCardSlot, emu::kOpModuleClose);
  client.Call(0, emu::kOpModuleClose);
}

// A card of its own and a raw client on it: the rate many of these reach at once is
// what the machine and the emulator allow, the ceiling of the driver's sessions.
inline Call RawCardWorker(int) {
  struct Rig {
    EmulatedCard card;
    RawCard raw{card};
  };
  auto rig = std::make_shared<Rig>();
  return [rig](int call) { rig->raw.Pair(call); };
}

// A card of its own on which a raw client opens and closes sessions (RawSession): the
// reference for sessions opened on many threads.
inline Call RawSessionWorker(int) {
  auto card = std::make_shared<EmulatedCard>();
  return [card](int) { RawSession(*card); };
}

}  // namespace bench
