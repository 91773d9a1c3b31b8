/*
 * Collects received bytes in inbox_, which Fill tops up from the socket and the frame, reply and
 * raw reads empty from the front, so bytes left over by one read serve the next. Counts of frames
 * sent and received give the tags, which match the peer's only while whole frames pass through
 * SendFrame and ReadFrame. A failed read leaves its reason in lastError_, while a failed connect,
 * frame send or Call throws.
 */
#include "tests/emulator/raw_client.h"

#include <algorithm>

namespace emu {

namespace {
constexpr int kTickMs = 20;
using Clock = std::chrono::steady_clock;

// Clamped to one tick: 500 ms left gives 20, and a deadline already passed gives 0, which only
// polls. One wait timing out therefore does not mean the deadline is over, and callers test the
// deadline themselves.
int MsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, kTickMs));
}
}  // namespace

// library_ is declared before socket_, so it is set up before the connect and destroyed after the
// socket.
RawClient::RawClient(const std::string& address, std::uint16_t port,
                     std::chrono::milliseconds timeout) {
  std::string error;
  socket_ = net::Connect(address, port, static_cast<int>(timeout.count()), error);
  if (!socket_.Valid()) {
    throw std::runtime_error("cannot connect to " + address + ":" + std::to_string(port) + ": " +
                             error);
  }
}

void RawClient::SendRequest(std::uint8_t slot, std::uint32_t opcode,
                            const std::vector<std::uint8_t>& arguments) {
  // The tag is taken before SendFrame raises the count: a new client uses TagFor(0) here and
  // TagFor(2) for its second request. The argument frame goes out even when empty, because the
  // flag announces it.
  SendFrame(slot, EncodePreamble(Preamble{TagFor(framesSent_), kFlagArguments, opcode}));
  SendFrame(slot, arguments);
}

void RawClient::SendFrame(std::uint8_t slot, const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> bytes;
  AppendFrame(bytes, slot, payload);
  // Counted before the write, so a frame that fails to go out is counted too.
  ++framesSent_;
  if (!SendRaw(bytes)) throw std::runtime_error("frame could not be sent");
}

bool RawClient::SendRaw(const std::vector<std::uint8_t>& bytes, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::size_t done = 0;
  while (done < bytes.size()) {
    long n = net::Send(socket_, bytes.data() + done, bytes.size() - done);
    if (n < 0) return false;
    done += static_cast<std::size_t>(n);
    // The deadline matters only when the socket takes nothing; a send that makes progress is not
    // cut off.
    if (n == 0) {
      if (Clock::now() >= deadline) return false;
      net::WaitWritable(socket_, MsLeft(deadline));
    }
  }
  return true;
}

// Reads until the inbox holds `needed` bytes; sets lastError_ on failure.
bool RawClient::Fill(std::size_t needed, Clock::time_point deadline) {
  std::uint8_t buffer[4096];
  // Returns at once when enough is already held, and may store more than was asked for. The
  // deadline is tested only after a wait without data, so bytes that have already arrived are
  // picked up even when no time is left.
  while (inbox_.size() < needed) {
    net::WaitResult w = net::WaitReadable(socket_, MsLeft(deadline));
    if (w == net::WaitResult::kError) {
      lastError_ = ReadError::kClosed;
      return false;
    }
    if (w == net::WaitResult::kReady) {
      long n = net::Recv(socket_, buffer, sizeof buffer);
      if (n < 0) {
        lastError_ = ReadError::kClosed;
        return false;
      }
      inbox_.insert(inbox_.end(), buffer, buffer + n);
      continue;
    }
    if (Clock::now() >= deadline) {
      lastError_ = ReadError::kTimeout;
      return false;
    }
  }
  return true;
}

std::optional<Frame> RawClient::ReadFrame(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  lastError_ = ReadError::kNone;
  if (!Fill(kFrameHeaderSize, deadline)) return std::nullopt;
  // The top bit of the length must be clear, which limits a payload to 0x7FFF bytes. A refused
  // header stays in the inbox, so the next ReadFrame fails on it again unless ReadSome takes the
  // bytes out.
  if (inbox_[0] != kFrameMarker || (inbox_[2] & 0x80) != 0) {
    lastError_ = ReadError::kBadHeader;
    return std::nullopt;
  }
  // High byte first: 01 02 means 258.
  std::size_t length = static_cast<std::size_t>(inbox_[2]) << 8 | inbox_[3];
  // On a time-out here the header and any partial payload stay in the inbox, and a later call
  // starts with the same frame again.
  if (!Fill(kFrameHeaderSize + length, deadline)) return std::nullopt;
  Frame f;
  f.slot = inbox_[1];
  f.payload.assign(inbox_.begin() + kFrameHeaderSize,
                   inbox_.begin() + static_cast<std::ptrdiff_t>(kFrameHeaderSize + length));
  inbox_.erase(inbox_.begin(), inbox_.begin() + static_cast<std::ptrdiff_t>(kFrameHeaderSize + length));
  ++framesReceived_;
  return f;
}

std::optional<RawClient::ReceivedReply> RawClient::ReadReply(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // Saved before ReadFrame raises the count, since the tag belongs to the number of frames
  // received before this one.
  const std::uint32_t number = framesReceived_;
  std::optional<Frame> head = ReadFrame(timeout);
  if (!head) return std::nullopt;
  std::optional<Preamble> p = DecodePreamble(head->payload);
  if (!p) {
    lastError_ = ReadError::kBadPreamble;
    return std::nullopt;
  }
  ReceivedReply r;
  r.slot = head->slot;
  r.preamble = *p;
  r.tagValid = p->tag == TagFor(number);
  if (p->flags & kFlagArguments) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Both frames share one time-out: if the preamble took 1500 of 2000 ms, the arguments get 500.
    std::optional<Frame> args = ReadFrame(std::max(left, std::chrono::milliseconds(0)));
    if (!args) return std::nullopt;
    r.arguments = std::move(args->payload);
  }
  return r;
}

std::vector<std::uint8_t> RawClient::ReadSome(std::size_t max, std::chrono::milliseconds timeout) {
  lastError_ = ReadError::kNone;
  // The result is ignored because an empty return already tells of the failure and LastError gives
  // the reason. One byte is enough to end the wait, whatever `max` is.
  if (inbox_.empty()) Fill(1, Clock::now() + timeout);
  std::size_t n = std::min(max, inbox_.size());
  std::vector<std::uint8_t> out(inbox_.begin(), inbox_.begin() + static_cast<std::ptrdiff_t>(n));
  inbox_.erase(inbox_.begin(), inbox_.begin() + static_cast<std::ptrdiff_t>(n));
  return out;
}

bool RawClient::WaitClosed(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  inbox_.clear();
  // Asks for one byte more than it holds, so data still arriving is read past until the peer
  // closes or time runs out.
  while (Fill(inbox_.size() + 1, deadline)) {
  }
  return lastError_ == ReadError::kClosed;
}

RawClient::ReceivedReply RawClient::Call(std::uint8_t slot, std::uint32_t opcode,
                                         const std::vector<std::uint8_t>& arguments,
                                         std::chrono::milliseconds timeout) {
  SendRequest(slot, opcode, arguments);
  std::optional<ReceivedReply> r = ReadReply(timeout);
  if (!r) throw std::runtime_error("no reply to operation " + std::to_string(opcode));
  if (r->preamble.code != ~opcode || r->slot != slot || !r->tagValid) {
    throw std::runtime_error("reply does not match operation " + std::to_string(opcode));
  }
  return *r;
}

}  // namespace emu
