// The mainframe's side of the frame format: 4-byte headers (0xB6, slot,
// big-endian length with bit 15 clear), then the payload; preambles of
// (tag, flags, code). Written apart from the driver's transport on purpose:
// only the tag mask is shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace emu {

constexpr std::uint8_t kFrameMarker = 0xB6;
constexpr std::size_t kFrameHeaderSize = 4;
constexpr std::size_t kMaxFramePayload = 0x7FFF;
constexpr std::size_t kPreambleSize = 8;
// Preamble flag: an argument frame follows.
constexpr std::uint16_t kFlagArguments = 0x0001;

struct Frame {
  std::uint8_t slot = 0;
  std::vector<std::uint8_t> payload;
};

struct Preamble {
  std::uint16_t tag = 0;
  std::uint16_t flags = 0;
  std::uint32_t code = 0;
};

// Tag of the frame with this number on its connection (counted from 0).
std::uint16_t TagFor(std::uint32_t frameNumber);

// Appends one frame; throws std::length_error above kMaxFramePayload.
void AppendFrame(std::vector<std::uint8_t>& out, std::uint8_t slot,
                 const std::vector<std::uint8_t>& payload);
std::vector<std::uint8_t> EncodePreamble(const Preamble& p);
// nullopt for a payload shorter than a preamble; extra bytes are ignored.
std::optional<Preamble> DecodePreamble(const std::vector<std::uint8_t>& payload);

// Splits a byte stream into frames.
class FrameDecoder {
 public:
  enum class Status { kNeedMore, kFrame, kBadHeader };

  void Feed(const std::uint8_t* data, std::size_t n);
  // kFrame fills `out`; kBadHeader means the stream is out of step for good.
  Status Next(Frame& out);
  std::size_t Buffered() const { return buffer_.size() - start_; }

 private:
  std::vector<std::uint8_t> buffer_;
  std::size_t start_ = 0;
  bool broken_ = false;
};

}  // namespace emu
