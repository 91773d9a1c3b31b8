/*
 * Turns the bytes of one connection into requests for the sink and the sink's plans into reply
 * bytes, all on the connection's own thread. The inner steps return true to go on and false to end
 * the connection, and a false at any depth ends the loop in Run. Tags are derived from two running
 * frame counts, one per direction, so received and sent frames must be counted in wire order. Stop
 * reaches the thread through an atomic flag and a socket shutdown, and waits are cut into short
 * ticks so that the flag is noticed.
 */
#include "tests/emulator/mainframe_connection.h"

#include <algorithm>

namespace emu {

namespace {
// Every wait of a connection thread is at most this long, so Stop is
// noticed promptly.
constexpr int kTickMs = 20;
constexpr std::size_t kReadChunk = 4096;

// Counts up from 0x21 and wraps after 0xFF, so three bytes are 21 22 23, the same on each run.
std::vector<std::uint8_t> GarbageBytes(std::size_t n) {
  std::vector<std::uint8_t> g(n);
  for (std::size_t i = 0; i < n; ++i) g[i] = static_cast<std::uint8_t>(0x21 + i);  // never starts with 0xB6
  return g;
}
}  // namespace

MainframeConnection::MainframeConnection(int id, net::Socket socket, RequestSink& sink)
    : id_(id), socket_(std::move(socket)), sink_(sink) {}

// Stop has to come before the join, since the thread could otherwise run for as long as the peer
// stays connected. The joinable test covers an object that was never started.
MainframeConnection::~MainframeConnection() {
  Stop();
  if (thread_.joinable()) thread_.join();
}

void MainframeConnection::Start() { thread_ = std::thread([this] { Run(); }); }

void MainframeConnection::Stop() {
  // Set before the shutdown, so that a thread woken by the shutdown already finds the flag true.
  stop_ = true;
  // The socket is closed only after the thread is joined, so shutting it
  // down here never touches a reused handle.
  net::Shutdown(socket_);
}

void MainframeConnection::Run() {
  while (!stop_ && ReadAndServe()) {
  }
  // Lets the peer see the end when the loop stopped by itself, after a protocol error for example.
  // finished_ comes last: once it is true, the thread does nothing more with the socket.
  net::Shutdown(socket_);
  finished_ = true;
}

// One bounded wait for data and everything it completes; false ends the connection.
bool MainframeConnection::ReadAndServe() {
  // After a kStopReading fault the thread stays alive without receiving, so the peer's data backs
  // up in the socket buffers. Only Stop ends this state.
  if (!reading_) return Pause(std::chrono::milliseconds(kTickMs));
  net::WaitResult w = net::WaitReadable(socket_, kTickMs);
  if (w == net::WaitResult::kTimeout) return true;
  if (w == net::WaitResult::kError) return false;
  std::uint8_t buffer[kReadChunk];
  long n = net::Recv(socket_, buffer, sizeof buffer);
  if (n < 0) return false;
  decoder_.Feed(buffer, static_cast<std::size_t>(n));
  Frame frame;
  // One read can complete several frames, so the decoder is drained before the next wait. reading_
  // is tested again because serving a frame can clear it.
  while (reading_ && !stop_) {
    FrameDecoder::Status s = decoder_.Next(frame);
    if (s == FrameDecoder::Status::kNeedMore) return true;
    if (s == FrameDecoder::Status::kBadHeader) {
      sink_.OnProtocolError();
      return false;
    }
    if (!ServeFrame(frame)) return false;
  }
  return !stop_;
}

// A frame for a slot with no request in progress is a preamble; the next
// frame for that slot is its argument frame.
bool MainframeConnection::ServeFrame(const Frame& frame) {
  // Preambles and argument frames both count, from 0. If the first request has arguments it uses
  // numbers 0 and 1, and the next preamble is checked against TagFor(2).
  std::uint32_t number = framesReceived_++;
  auto waiting = awaitingArguments_.find(frame.slot);
  if (waiting != awaitingArguments_.end()) {
    // Moved out before the erase, which destroys the map entry. Removing it frees the slot, so its
    // next frame is read as a preamble again.
    RecordedRequest request = std::move(waiting->second);
    awaitingArguments_.erase(waiting);
    request.body = frame.payload;
    return Answer(request, sink_.OnRequest(request));
  }
  std::optional<Preamble> p = DecodePreamble(frame.payload);
  if (!p) {
    sink_.OnProtocolError();
    return false;
  }
  RecordedRequest request;
  request.connection = id_;
  request.slot = frame.slot;
  request.opcode = p->code;
  request.tag = p->tag;
  // A wrong tag does not end the connection here; it is recorded for the sink to see.
  request.tagValid = p->tag == TagFor(number);
  request.flags = p->flags;
  if (p->flags & kFlagArguments) {
    awaitingArguments_[frame.slot] = std::move(request);
    return true;
  }
  return Answer(request, sink_.OnRequest(request));
}

// Prepares the correct reply first, then lets a fault change one part of it or replace the sending
// altogether. True means the connection goes on, even when nothing was sent.
bool MainframeConnection::Answer(const RecordedRequest& request, PlannedReply plan) {
  Preamble preamble;
  preamble.tag = TagFor(framesSent_);
  preamble.flags = plan.reply.hasArguments ? kFlagArguments : 0;
  // Opcode 0x7FFF0003 is answered with code 0x8000FFFC.
  preamble.code = ~request.opcode;
  std::uint8_t slot = request.slot;
  std::vector<std::uint8_t>& payload = plan.reply.payload;
  std::chrono::milliseconds gap{0};

  if (plan.fault) {
    const FaultRule& f = *plan.fault;
    switch (f.fault) {
      case Fault::kNeverAnswer:
        return true;
      case Fault::kHold:
        // Waits on the connection's only thread, so later requests on this connection are not read
        // until the release.
        if (!AwaitRelease(plan.releasesBefore)) return false;
        break;
      case Fault::kStopReading:
        reading_ = false;
        return true;
      case Fault::kDelay:
        if (!Pause(f.delay)) return false;
        break;
      case Fault::kByteAtATime:
        gap = f.delay;
        break;
      case Fault::kWrongTag:
        // The sum is an int; the cast wraps 0xFFFF + 1 to 0.
        preamble.tag = static_cast<std::uint16_t>(preamble.tag + 1);
        break;
      case Fault::kWrongReplyCode:
        preamble.code = request.opcode;
        break;
      case Fault::kForeignSlot:
        slot = f.foreignSlot;
        break;
      case Fault::kTruncatedArguments:
        // Never lengthens the payload: with 8 bytes present, a limit of 3 leaves 3 and a limit of
        // 20 leaves 8. It shows on the wire only when the reply has arguments.
        payload.resize(std::min(f.bytes, payload.size()));
        break;
      case Fault::kOversizedArguments:
        payload.resize(std::min(payload.size() + f.bytes, kMaxFramePayload), 0);
        break;
      case Fault::kGarbage:
        // Takes the place of the reply and is not counted in framesSent_, so the next real reply
        // carries the tag this one would have had.
        return SendBytes(GarbageBytes(f.bytes), gap);
      case Fault::kCloseMidFrame: {
        std::vector<std::uint8_t> head;
        AppendFrame(head, slot, EncodePreamble(preamble));
        // Keeps the whole frame header but only half the preamble it announces, so the peer is
        // left waiting for the rest when the connection ends.
        head.resize(kFrameHeaderSize + kPreambleSize / 2);
        SendBytes(head, gap);
        return false;
      }
    }
  }

  std::vector<std::uint8_t> bytes;
  AppendFrame(bytes, slot, EncodePreamble(preamble));
  ++framesSent_;
  if (plan.reply.hasArguments) {
    AppendFrame(bytes, slot, payload);
    ++framesSent_;
  }
  return SendBytes(bytes, gap);
}

// Writes everything (one byte per write, `gap` apart, when gap > 0); false
// when the peer is gone or the emulator stops first.
bool MainframeConnection::SendBytes(const std::vector<std::uint8_t>& bytes,
                                    std::chrono::milliseconds gap) {
  // Without a gap the whole buffer is offered at once.
  const std::size_t step = gap.count() > 0 ? 1 : bytes.size();
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (stop_) return false;
    long n = net::Send(socket_, bytes.data() + done, std::min(step, bytes.size() - done));
    if (n < 0) return false;
    // Zero means the socket took nothing for now. The wait lasts one tick at most, then stop_ is
    // looked at again.
    if (n == 0) {
      if (net::WaitWritable(socket_, kTickMs) == net::WaitResult::kError) return false;
      continue;
    }
    done += static_cast<std::size_t>(n);
    // No pause follows the last byte: three bytes with a gap of 10 ms take two pauses.
    if (gap.count() > 0 && done < bytes.size() && !Pause(gap)) return false;
  }
  return true;
}

// Sleeps in slices of at most one tick, so 50 ms becomes about 20, 20 and 10. True when the time
// has passed, false when Stop came first.
bool MainframeConnection::Pause(std::chrono::milliseconds duration) const {
  auto end = std::chrono::steady_clock::now() + duration;
  while (!stop_) {
    auto now = std::chrono::steady_clock::now();
    if (now >= end) return true;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        end - now, std::chrono::milliseconds(kTickMs)));
  }
  return false;
}

// False when the emulator stops first.
bool MainframeConnection::AwaitRelease(std::uint64_t releasesBefore) {
  while (!stop_) {
    // The count dates from when the request was recorded, so a release that came before this wait
    // began is not missed.
    if (sink_.WaitForRelease(releasesBefore, std::chrono::milliseconds(kTickMs))) return true;
  }
  return false;
}

}  // namespace emu
