// Frames on the wire: 0xB6, slot, 15-bit length, payload. Writing appends to
// the connection's send buffer; reading goes through its receive ring.
#include <cstring>

#include "access/stack_session.h"

namespace {

// The send buffer holds fewer than a header's bytes of room: send first.
std::int32_t MakeHeaderRoom(StackSession* s, StackConnection* c, const StackDeadline& deadline) {
  if (c->sendCapacity - c->sendUsed > 4) return 0;
  const std::int32_t status = StackSendPending(s->connections, deadline);
  if (status < 0) return status;
  return c->sendCapacity - c->sendUsed < 4 ? StackErrInternal : 0;
}

}  // namespace

// Closes the frame on this connection. currentSlot is left in place, so the slot of an empty frame
// can still be looked up after its header has been read.
void StackEndFrame(StackSession* s, StackConnection* c) {
  c->payloadLeft = 0;
  // Rewinding is possible only with an empty ring; otherwise readPos marks the first byte of a
  // following frame.
  if (c->buffered == 0) c->readPos = 0;
  // The session's marker may refer to an unfinished frame on another connection, which has to
  // survive.
  if (s->pendingConnection == c) {
    s->pendingConnection = nullptr;
    s->pendingIndex = -1;
  }
}

// Queues the header only; the caller must append exactly length payload bytes afterwards, or the
// peer will look for the next header in the wrong place.
std::int32_t StackWriteFrameHeader(StackSession* s, std::int32_t index, std::int32_t length) {
  if (s == nullptr) return StackErrInvalidSession;
  StackSlot* slot = StackSlotOf(s, index);
  if (slot == nullptr) return StackErrUnknownIndex;
  if (length < 0 || length > StackMaxPayload) return StackErrSizeUnsupported;
  StackConnection* c = slot->connection;
  if (c->broken != 0) return c->broken;
  StackExchange exchange(s);
  const std::int32_t status = MakeHeaderRoom(s, c, exchange.Deadline());
  if (status < 0) return status;
  std::uint8_t* out = c->sendBuffer + c->sendUsed;
  out[0] = StackFrameMarker;
  out[1] = slot->slot;
  // High byte first: a length of 300 is stored as 1 and 44, since 1 * 256 + 44 = 300.
  out[2] = static_cast<std::uint8_t>(length >> 8);
  out[3] = static_cast<std::uint8_t>(length);
  c->sendUsed += 4;
  ++c->framesSent;
  s->unsent = true;
  return 0;
}

// Measures the arguments before anything is queued, so a bad format or an oversized payload leaves
// the send buffer untouched.
std::int32_t StackWriteHeaderFor(StackSession* s, std::int32_t index, const char* format, const StackArgs* args) {
  if (s == nullptr) return StackErrInvalidSession;
  const std::int32_t length = StackFormatLength(format, args);
  if (length < 0) return length;
  return StackWriteFrameHeader(s, index, length);
}

// Walks the format twice, so the arguments, array counts above all, must not change between the
// two passes. On success it returns the number of argument pointers used.
std::int32_t StackWriteFrame(StackSession* s, std::int32_t index, const char* format, const StackArgs* args) {
  const std::int32_t status = StackWriteHeaderFor(s, index, format, args);
  if (status < 0) return status;
  // The lookup needs no null check, because the header was just written for the same index.
  return stack_format_detail::WritePass(s, StackSlotOf(s, index)->connection, format, args);
}

// Unlike StackWriteFrame, this returns the payload length. A null pointer is refused even for a
// length of 0.
std::int32_t StackWriteRawFrame(StackSession* s, std::int32_t index, const void* bytes, std::int32_t length) {
  if (s == nullptr) return StackErrInvalidSession;
  if (bytes == nullptr) return StackErrInvalidBuffer;
  StackExchange exchange(s);
  std::int32_t status = StackWriteFrameHeader(s, index, length);
  if (status < 0) return status;
  status = StackPackItems(s, StackSlotOf(s, index)->connection, static_cast<const std::uint8_t*>(bytes), length, 1, 0);
  return status < 0 ? status : length;
}

std::int32_t StackReadFrameHeader(StackSession* s, StackConnection* c) {
  if (c->broken != 0) return c->broken;
  // A new header can be read only at a frame boundary; the rest of the old payload has to be read
  // or discarded first.
  if (c->payloadLeft > 0) return StackErrPartialMessagePending;
  StackExchange exchange(s);
  // Waits for all 4 bytes before consuming any, so after a time-out the header can be read again
  // from its start.
  std::int32_t status = StackFillRing(c, 4, exchange.Deadline());
  if (status < 0) return status;
  const std::uint8_t* h = c->ring + c->readPos;
  const std::uint8_t marker = h[0];
  const std::uint8_t slotNumber = h[1];
  const std::int32_t length = (h[2] << 8) | h[3];
  c->readPos += 4;
  c->buffered -= 4;
  if (marker != StackFrameMarker || (length & 0x8000) != 0) {
    // No way to find the next frame boundary in a stream that went wrong.
    c->broken = c->lastError = StackErrDecodeFailed;
    return StackErrDecodeFailed;
  }
  // A slot byte that names no bound slot is never credited to any index.
  c->currentSlot = slotNumber < c->slotTable.size() ? c->slotTable[slotNumber] : nullptr;
  // The counter starts at -1, so the first frame received is number 0.
  ++c->framesReceived;
  c->payloadLeft = length;
  // Only a frame with payload becomes the pending one; an empty frame is complete with its header
  // and is ended at once.
  if (length > 0) {
    s->pendingConnection = c;
    s->pendingIndex = c->currentSlot ? c->currentSlot->index : -1;
  } else {
    StackEndFrame(s, c);
  }
  return 0;
}

// Skips what is left of the payload. After a time-out payloadLeft holds the bytes still to be
// skipped, so a later call carries on from there.
std::int32_t StackDiscardFrameOn(StackSession* s, StackConnection* c) {
  StackExchange exchange(s);
  c->lastError = 0;
  while (c->payloadLeft > 0) {
    if (c->buffered == 0) {
      const std::int32_t status = StackFillRing(c, 1, exchange.Deadline());
      if (status < 0) return status;
    }
    // Drops no more than the payload holds. With 100 bytes left and 130 buffered, 100 go and the
    // 30 that belong to the next frame stay.
    const std::int32_t drop = c->buffered < c->payloadLeft ? c->buffered : c->payloadLeft;
    c->readPos += drop;
    c->buffered -= drop;
    c->payloadLeft -= drop;
  }
  StackEndFrame(s, c);
  return 0;
}

std::int32_t StackDiscardFrame(StackSession* s) {
  if (s == nullptr) return StackErrInvalidSession;
  if (s->pendingConnection == nullptr) return 0;
  return StackDiscardFrameOn(s, s->pendingConnection);
}

std::int32_t StackFlush(StackSession* s) {
  if (s == nullptr) return StackErrInvalidSession;
  if (!s->unsent) return 0;
  StackExchange exchange(s);
  // Cleared first and then worked out again from the buffers, also when the send failed, so the
  // flag matches what is really still queued.
  s->unsent = false;
  const std::int32_t status = StackSendPending(s->connections, exchange.Deadline());
  for (StackConnection* c : s->connections) {
    if (c->sendUsed > 0) s->unsent = true;  // still owed to the wire: the next read sends it
  }
  return status;
}

std::int32_t StackDropUnsent(StackSession* s) {
  if (s == nullptr) return StackErrInvalidSession;
  for (StackConnection* c : s->connections) c->sendUsed = 0;
  s->unsent = false;
  return 0;
}

// Picks the connection to read from and leaves it with a frame header already read. An index of -1
// accepts any connection; on return the index names the slot the frame belongs to, which may
// differ from the one asked for.
std::int32_t StackSelectConnection(StackSession* s, std::int32_t* index, StackConnection** out) {
  if (s == nullptr) return StackErrInvalidSession;
  if (index == nullptr || out == nullptr) return StackErrUnknownIndex;
  if (s->connections.empty()) return StackErrNothingToDo;
  StackExchange exchange(s);
  // Queued requests have to leave before the wait, or the peer would have nothing to answer.
  std::int32_t status = StackFlush(s);
  if (status < 0) return status;
  StackConnection* c = nullptr;
  if (*index == -1) {
    // An unfinished payload takes precedence over waiting for new data, because its remaining
    // bytes may already be in the ring, where a wait on the sockets would not see them.
    if (s->pendingConnection != nullptr && s->pendingConnection->payloadLeft > 0) {
      c = s->pendingConnection;
      if (s->pendingIndex >= 0) *index = s->pendingIndex;
    } else {
      c = StackWaitReadable(s->connections, exchange.Deadline(), &status);
      if (c == nullptr) return status != 0 ? status : StackErrTimeout;
    }
  } else {
    StackSlot* slot = StackSlotOf(s, *index);
    if (slot == nullptr) return StackErrUnknownIndex;
    c = slot->connection;
  }
  if (c->broken != 0) return c->broken;
  *out = c;
  if (c->payloadLeft > 0) return 0;  // the pending payload is read on
  status = StackReadFrameHeader(s, c);
  if (status < 0) return status;
  // Taken from currentSlot rather than pendingIndex, which an empty frame has already reset to -1.
  // For an unbound slot the caller's index is left as it was.
  if (c->currentSlot != nullptr) *index = c->currentSlot->index;
  return 0;
}

// Payload beyond what the format asks for stays pending, and the next read on that connection
// continues with it.
std::int32_t StackReadFrame(StackSession* s, std::int32_t* index, const char* format, const StackArgs* args) {
  StackConnection* c = nullptr;
  std::int32_t status = StackSelectConnection(s, index, &c);
  if (status < 0) return status;
  status = stack_format_detail::ReadPass(s, c, format, args);
  if (status < 0) {
    // Skips the rest of the frame so the next read starts at a header; the result is ignored so
    // that the caller gets the original error.
    StackDiscardFrameOn(s, c);
    return status;
  }
  return status;
}

std::int32_t StackReadRaw(StackSession* s, std::int32_t* index, void* buffer, std::int32_t length) {
  if (s == nullptr) return StackErrInvalidSession;
  if (s->connections.empty()) return StackErrNothingToDo;
  if (index == nullptr) return StackErrUnknownIndex;
  if (buffer == nullptr) return StackErrInvalidBuffer;
  StackExchange exchange(s);
  StackConnection* c = nullptr;
  std::int32_t status = StackSelectConnection(s, index, &c);
  if (status < 0) return status;
  // Clamps the request to the current frame: asking for 50 with 20 left takes 20, and a negative
  // length takes 0.
  const std::int32_t take = length < c->payloadLeft ? (length < 0 ? 0 : length) : c->payloadLeft;
  status = StackUnpackItems(s, c, static_cast<std::uint8_t*>(buffer), take, 1, 0);
  return status < 0 ? status : take;
}
