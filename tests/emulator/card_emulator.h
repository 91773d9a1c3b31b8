// A mainframe on a TCP address: the mainframe's own slot 0, cards in slots,
// empty slots, and fault injection on demand, for tests of every layer above
// the wire and for manual use (see app/card_emulator_main.cpp).
//
// One listening thread plus one thread per accepted connection; every wait is
// a short tick that re-checks the stop mark, so the destructor ends all of
// them promptly. Requests are answered in the order they arrive on their
// connection.
//
// Empty slots: a slot without a module answers the module-type query with
// status 0 and type -1 when a module sits in a higher slot, and with type -2
// above the highest module, which ends a mainframe scan; every other operation
// to an empty slot answers kStatusUnsupported.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/emulator/emu_reply.h"
#include "tests/emulator/generic_module.h"
#include "tests/emulator/mainframe_module.h"

namespace emu {

constexpr std::uint16_t kMainframePort = 7117;
// Module type answered by an empty slot below the highest module.
constexpr std::int32_t kEmptySlotType = -1;
// Module type answered above the highest module: the end of a scan.
constexpr std::int32_t kEndOfScanType = -2;
constexpr int kAlways = -1;

// The emulator could not listen (the address is taken, not local, ...).
class ListenError : public std::runtime_error {
 public:
  ListenError(const std::string& what, bool addressInUse)
      : std::runtime_error(what), addressInUse_(addressInUse) {}
  bool AddressInUse() const { return addressInUse_; }

 private:
  bool addressInUse_;
};

// One complete request (preamble and argument frame) as it arrived.
struct RecordedRequest {
  int connection = 0;  // accept order on this emulator, from 0
  std::uint8_t slot = 0;
  std::uint32_t opcode = 0;
  std::uint16_t tag = 0;   // as received
  bool tagValid = false;   // tag == (frames received before it) XOR StackTagMask
  std::uint16_t flags = 0;
  std::vector<std::uint8_t> body;  // the argument frame's payload
};

enum class Fault {
  kDelay,               // wait FaultRule::delay, then answer normally
  kByteAtATime,         // send the reply one byte per write, FaultRule::delay apart
  kWrongTag,            // reply preamble carries a tag off by one
  kWrongReplyCode,      // reply code is the opcode itself, not its complement
  kForeignSlot,         // reply frames addressed to FaultRule::foreignSlot
  kTruncatedArguments,  // argument frame cut to FaultRule::bytes of payload
  kOversizedArguments,  // argument frame with FaultRule::bytes extra zero bytes
  kGarbage,             // FaultRule::bytes bytes that are no frame, instead of the reply
  kCloseMidFrame,       // reply header and half its payload, then close
  kStopReading,         // no reply, and nothing more is read from the connection
  kNeverAnswer,         // no reply; later requests are answered as usual
  kHold,                // the reply waits for ReleaseHeld (nothing more is read meanwhile)
};

struct FaultRule {
  Fault fault = Fault::kNeverAnswer;
  std::optional<std::uint32_t> opcode;  // any operation when unset
  std::optional<int> connection;        // any connection when unset
  std::optional<std::uint8_t> slot;     // any slot when unset
  int times = 1;                        // kAlways: never used up
  std::chrono::milliseconds delay{100};
  std::uint8_t foreignSlot = 0xFE;
  std::size_t bytes = 2;
};

class CardEmulator {
 public:
  // Starts listening at once; throws ListenError. Port 0 picks a free port.
  explicit CardEmulator(const std::string& address = "127.0.0.1",
                        std::uint16_t port = kMainframePort);
  // A mainframe of its own on a random 127.x.y.z address (tries again when the
  // address is taken), so that parallel tests can all use the fixed port.
  static std::unique_ptr<CardEmulator> OnRandomLoopback(std::uint16_t port = kMainframePort);
  ~CardEmulator();
  CardEmulator(const CardEmulator&) = delete;
  CardEmulator& operator=(const CardEmulator&) = delete;

  const std::string& Address() const;
  std::uint16_t Port() const;

  // Slot 0.
  MainframeModule& Mainframe();
  // Slots 1 to 255; replaces what was there. Throws std::invalid_argument for slot 0.
  void Insert(std::uint8_t slot, std::shared_ptr<GenericModule> module);
  void Remove(std::uint8_t slot);
  std::shared_ptr<GenericModule> Module(std::uint8_t slot) const;

  // Answers the next `times` requests with this opcode (on `slot` when given)
  // with `reply` instead of the module's own answer.
  void Script(std::uint32_t opcode, Reply reply, int times = 1,
              std::optional<std::uint8_t> slot = std::nullopt);
  void AddFault(const FaultRule& rule);
  void ClearScriptsAndFaults();

  // Sends the replies that kHold withholds, of every request recorded so far.
  void ReleaseHeld();

  // A request is recorded once its module has handled it, and only on a connection
  // that DropConnections reaches: what a test sees recorded, a drop can end.
  std::vector<RecordedRequest> Requests() const;
  void ClearRequests();
  // True once at least `count` requests were recorded; false at the deadline.
  bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
  // Connections accepted so far / still open. A connection is counted only once
  // DropConnections reaches it.
  int AcceptedConnections() const;
  int OpenConnections() const;
  bool WaitForConnections(int accepted, std::chrono::milliseconds timeout) const;
  // Closes every open connection from the mainframe's side.
  void DropConnections();
  // For a test of the order in which a connection is accepted: once the thread of the
  // connection accepted as number `connection` (from 0) has started, the accepting thread
  // stops there until a DropConnections has walked the connections (or `limit` passed),
  // so that what the connection records, and the drop itself, happen before anything the
  // accepting thread does after starting it.
  void PauseAcceptingAfterStartOf(int connection, std::chrono::milliseconds limit);
  // Streams that broke the frame format (each one also closed its connection).
  int ProtocolErrors() const;

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace emu
