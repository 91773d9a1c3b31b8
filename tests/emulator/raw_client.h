// A bare client of the frame format for tests that talk to a mainframe at the
// wire level (the emulator or real hardware): it counts its frames as the
// driver does, sends requests, and reads frames, replies or raw bytes, every
// read bounded by a time-out.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/emulator/emu_frame.h"
#include "tests/emulator/emu_socket.h"

namespace emu {

class RawClient {
 public:
  enum class ReadError { kNone, kTimeout, kClosed, kBadHeader, kBadPreamble };

  struct ReceivedReply {
    std::uint8_t slot = 0;
    Preamble preamble;
    bool tagValid = false;  // tag == (frames received before it) XOR mask
    std::optional<std::vector<std::uint8_t>> arguments;  // when flag bit 0 was set
  };

  // Throws std::runtime_error when the connection fails within the time-out.
  RawClient(const std::string& address, std::uint16_t port,
            std::chrono::milliseconds timeout = std::chrono::seconds(2));

  // A preamble (tag from the frames sent, flags 1) and its argument frame.
  void SendRequest(std::uint8_t slot, std::uint32_t opcode,
                   const std::vector<std::uint8_t>& arguments = {});
  // One frame, counted like any other.
  void SendFrame(std::uint8_t slot, const std::vector<std::uint8_t>& payload);
  // Bytes as given, not counted as frames. False when they could not all go
  // within the time-out (the peer stopped reading) or the peer is gone.
  bool SendRaw(const std::vector<std::uint8_t>& bytes,
               std::chrono::milliseconds timeout = std::chrono::seconds(2));

  std::optional<Frame> ReadFrame(std::chrono::milliseconds timeout);
  // A reply preamble and, when flagged, its argument frame from the same slot.
  std::optional<ReceivedReply> ReadReply(std::chrono::milliseconds timeout);
  // Up to `max` bytes: whatever arrives first within the time-out.
  std::vector<std::uint8_t> ReadSome(std::size_t max, std::chrono::milliseconds timeout);
  // True when the peer closed the connection within the time-out.
  bool WaitClosed(std::chrono::milliseconds timeout);

  // Request and reply in one step; throws std::runtime_error without a reply
  // or with a reply that does not match the request.
  ReceivedReply Call(std::uint8_t slot, std::uint32_t opcode,
                     const std::vector<std::uint8_t>& arguments = {},
                     std::chrono::milliseconds timeout = std::chrono::seconds(2));

  ReadError LastError() const { return lastError_; }
  std::uint32_t FramesSent() const { return framesSent_; }
  std::uint32_t FramesReceived() const { return framesReceived_; }

 private:
  bool Fill(std::size_t needed, std::chrono::steady_clock::time_point deadline);

  net::Library library_;
  net::Socket socket_;
  std::vector<std::uint8_t> inbox_;
  std::uint32_t framesSent_ = 0;
  std::uint32_t framesReceived_ = 0;
  ReadError lastError_ = ReadError::kNone;
};

}  // namespace emu
