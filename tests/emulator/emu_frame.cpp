/*
 * Converts between the mainframe's messages and the bytes on the wire. For sending, EncodePreamble
 * packs the fields into a payload and AppendFrame puts the header before it. For receiving,
 * FrameDecoder::Feed collects raw bytes in whatever pieces they arrive, Next cuts complete frames
 * out of them in order, and DecodePreamble reads the fields of a preamble's payload. After Feed,
 * call Next until it stops returning kFrame, since one read can hold several frames.
 */
#include "tests/emulator/emu_frame.h"

#include <stdexcept>

#include "access/stack_tag_mask.h"

namespace emu {

// Only the low 16 bits survive, so the tags repeat: frames 0 and 65536 of a connection share one.
std::uint16_t TagFor(std::uint32_t frameNumber) {
  return static_cast<std::uint16_t>((frameNumber ^ StackTagMask) & 0xFFFFu);
}

void AppendFrame(std::vector<std::uint8_t>& out, std::uint8_t slot,
                 const std::vector<std::uint8_t>& payload) {
  // A longer payload would set bit 15 of the length, which Next rejects as a bad header. Throwing
  // before the first push_back leaves out unchanged.
  if (payload.size() > kMaxFramePayload) throw std::length_error("frame payload above 0x7FFF bytes");
  out.push_back(kFrameMarker);
  out.push_back(slot);
  // High byte first: 300 payload bytes give 0x01, 0x2C.
  out.push_back(static_cast<std::uint8_t>(payload.size() >> 8));
  out.push_back(static_cast<std::uint8_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
}

std::vector<std::uint8_t> EncodePreamble(const Preamble& p) {
  return {static_cast<std::uint8_t>(p.tag >> 8),   static_cast<std::uint8_t>(p.tag),
          static_cast<std::uint8_t>(p.flags >> 8), static_cast<std::uint8_t>(p.flags),
          static_cast<std::uint8_t>(p.code >> 24), static_cast<std::uint8_t>(p.code >> 16),
          static_cast<std::uint8_t>(p.code >> 8),  static_cast<std::uint8_t>(p.code)};
}

std::optional<Preamble> DecodePreamble(const std::vector<std::uint8_t>& b) {
  if (b.size() < kPreambleSize) return std::nullopt;
  Preamble p;
  p.tag = static_cast<std::uint16_t>(b[0] << 8 | b[1]);
  p.flags = static_cast<std::uint16_t>(b[2] << 8 | b[3]);
  // Each byte is widened before shifting, because as a promoted int a top byte of 0x80 or more
  // would reach the sign bit.
  p.code = static_cast<std::uint32_t>(b[4]) << 24 | static_cast<std::uint32_t>(b[5]) << 16 |
           static_cast<std::uint32_t>(b[6]) << 8 | b[7];
  return p;
}

void FrameDecoder::Feed(const std::uint8_t* data, std::size_t n) {
  // Compact before growing so a long-lived connection keeps a small buffer.
  if (start_ > 0 && start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (start_ > 65536) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  buffer_.insert(buffer_.end(), data, data + n);
}

FrameDecoder::Status FrameDecoder::Next(Frame& out) {
  if (broken_) return Status::kBadHeader;
  if (Buffered() < kFrameHeaderSize) return Status::kNeedMore;
  const std::uint8_t* h = buffer_.data() + start_;
  if (h[0] != kFrameMarker || (h[2] & 0x80) != 0) {
    // Latched, because without a valid length there is no way to find where the next frame starts.
    broken_ = true;
    return Status::kBadHeader;
  }
  std::size_t length = static_cast<std::size_t>(h[2]) << 8 | h[3];
  // Nothing is consumed before the whole frame is here, so the next call reads the same header
  // again.
  if (Buffered() < kFrameHeaderSize + length) return Status::kNeedMore;
  out.slot = h[1];
  out.payload.assign(h + kFrameHeaderSize, h + kFrameHeaderSize + length);
  start_ += kFrameHeaderSize + length;
  return Status::kFrame;
}

}  // namespace emu
