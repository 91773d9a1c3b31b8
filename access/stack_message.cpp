// Requests and replies: a request is a preamble frame (tag, flags 1, opcode)
// and an argument frame; a reply is a preamble (tag, flags, complemented
// opcode) and, with flag bit 0, an argument frame that starts with a status.
//
// Stale replies: every slot counts the replies it still owes. When an
// exchange fails before its reply arrived (time-out, bad tag, ...), the reply
// code it waited for is remembered as stale for that slot, and the next reply
// of that code from the slot is dropped when it turns up, as are the rest of a
// frame and an argument frame that a failed exchange left unread. So a late
// reply never answers the next request, while a reply of another code is
// matched as usual: a reply the card lost costs only its own exchange. A card
// answers its requests in order, so once a later reply of the slot arrived,
// the stale ones before it will never come and are forgotten. When another
// exchange fails before one succeeds on that connection, the peer is taken to
// be not answering at all, and the connection reports itself lost until it is
// opened again.
#include <algorithm>
#include <cstdlib>

#include "access/stack_session.h"

namespace {

constexpr char kPreambleFormat[] = "%2 %2 %4";
constexpr std::int32_t kPreambleLength = 8;
constexpr std::uint16_t kFlagArguments = 0x0001;

std::uint16_t ExpectedTag(const StackConnection* c) {
  return static_cast<std::uint16_t>((c->framesReceived ^ StackTagMask) & 0xFFFF);
}

// Reads and drops one whole frame (an argument frame nobody will read).
std::int32_t DropNextFrame(StackSession* s, StackConnection* c) {
  c->dropNextFrame = true;
  std::int32_t status = StackReadFrameHeader(s, c);
  if (status < 0) return status;
  c->dropNextFrame = false;
  return StackDiscardFrameOn(s, c);
}

// What a failed exchange left behind on a connection goes first.
std::int32_t DropAbandoned(StackSession* s, StackConnection* c) {
  if (c->payloadLeft > 0) {
    const std::int32_t status = StackDiscardFrameOn(s, c);
    if (status < 0) return status;
  }
  return c->dropNextFrame ? DropNextFrame(s, c) : 0;
}

struct Preamble {
  std::uint16_t tag = 0;
  std::uint16_t flags = 0;
  std::int32_t code = 0;
};

// One preamble frame from c: the items read (fewer than 3 when it was short).
std::int32_t ReadOnePreamble(StackSession* s, StackConnection* c, Preamble* p) {
  std::int32_t status = DropAbandoned(s, c);
  if (status < 0) return status;
  status = StackReadFrameHeader(s, c);
  if (status < 0) return status;
  const std::int32_t items = c->payloadLeft >= kPreambleLength ? 3 : 0;
  if (items == 3) {
    void* const list[] = {&p->tag, &p->flags, &p->code};
    const StackArgs args{list, 3};
    status = stack_format_detail::ReadPass(s, c, kPreambleFormat, &args);
    if (status < 0) return status;
  }
  status = StackDiscardFrameOn(s, c);
  return status < 0 ? status : items;
}

StackConnection* ConnectionFor(StackSession* s, std::int32_t wanted, std::int32_t* status) {
  if (wanted >= 0) return StackSlotOf(s, wanted)->connection;
  StackExchange exchange(s);
  StackConnection* c = StackWaitReadable(s->connections, exchange.Deadline(), status);
  if (c == nullptr && *status == 0) *status = StackErrTimeout;
  return c;
}

void GiveUpOwedReply(StackSession* s, std::int32_t wanted, std::int32_t code) {
  StackSlot* slot = StackSlotOf(s, wanted);
  if (slot == nullptr) return;
  StackConnection* c = slot->connection;
  if (c->suspect) {
    if (c->broken == 0) c->broken = StackErrConnectionLost;
    return;
  }
  if (static_cast<std::int32_t>(slot->staleCodes.size()) < slot->owed) {
    slot->staleCodes.push_back(code);
    c->suspect = true;
  }
}

// True when a reply of this code is the late answer to a failed exchange of
// the slot; it is then no longer awaited, and neither are the stale replies
// older than it, which the card would have sent first.
bool TakeStale(StackSlot* slot, std::int32_t code) {
  std::vector<std::int32_t>& codes = slot->staleCodes;
  const auto found = std::find(codes.begin(), codes.end(), code);
  if (found == codes.end()) return false;
  codes.erase(codes.begin(), found + 1);
  return true;
}

struct RequestMark {
  std::int32_t used;
  std::int32_t framesSent;
  std::int64_t bytesSent;
};

// Takes a half-written request back out of the send buffer. When part of it
// already left, the peer would read the next request as its argument frame:
// the connection is then unusable.
void TakeBack(StackConnection* c, const RequestMark& mark) {
  const std::int64_t wentSince = c->bytesSent - mark.bytesSent;
  if (wentSince <= mark.used) {
    c->sendUsed = static_cast<std::int32_t>(mark.used - wentSince);
    c->framesSent = mark.framesSent;
  } else if (c->broken == 0) {
    c->broken = StackErrConnectionLost;
  }
}

}  // namespace

std::int32_t StackWritePreamble(StackSession* s, std::int32_t index, std::int32_t opcode) {
  if (s == nullptr) return StackErrInvalidSession;
  StackSlot* slot = StackSlotOf(s, index);
  if (slot == nullptr) return StackErrUnknownIndex;
  std::uint16_t tag = static_cast<std::uint16_t>((slot->connection->framesSent ^ StackTagMask) & 0xFFFF);
  std::uint16_t flags = kFlagArguments;
  void* const list[] = {&tag, &flags, &opcode};
  const StackArgs args{list, 3};
  const std::int32_t status = StackWriteFrame(s, index, kPreambleFormat, &args);
  return status < 0 ? status : 0;
}

std::int32_t StackReadPreamble(StackSession* s, std::int32_t* index, std::int32_t* flags, std::int32_t expectedCode) {
  if (s == nullptr) return StackErrInvalidSession;
  const std::int32_t wanted = index ? *index : -1;
  if (wanted >= 0 && StackSlotOf(s, wanted) == nullptr) return StackErrUnknownIndex;
  if (wanted < -1) return StackErrUnknownIndex;
  if (s->connections.empty()) return StackErrNothingToDo;
  StackExchange exchange(s);
  std::int32_t status = StackFlush(s);
  if (status < 0) return status;
  for (;;) {
    StackConnection* c = ConnectionFor(s, wanted, &status);
    if (c == nullptr) return status;
    Preamble p;
    const std::int32_t items = ReadOnePreamble(s, c, &p);
    if (items < 0) return items;
    StackSlot* slot = c->currentSlot;
    if (slot != nullptr && slot->owed > 0) --slot->owed;
    if (items < 3 || p.tag != ExpectedTag(c)) {
      if (items == 3 && (p.flags & kFlagArguments)) DropNextFrame(s, c);
      return StackErrBadResponse;
    }
    const bool hasArguments = (p.flags & kFlagArguments) != 0;
    if (slot != nullptr && TakeStale(slot, p.code)) {
      // the late answer to a failed exchange: dropped below
    } else if (slot != nullptr && p.code == expectedCode && (wanted == -1 || wanted == slot->index)) {
      if (index != nullptr) *index = slot->index;
      if (flags != nullptr) *flags = p.flags;
      slot->staleCodes.clear();  // answered in order: older replies will not come now
      c->suspect = false;
      c->dropNextFrame = hasArguments;  // owed until the caller reads it
      return 0;
    } else if (!(s->flags & StackFlagKeepReading)) {
      if (hasArguments) DropNextFrame(s, c);
      return StackErrResponseMismatch;
    }
    if (hasArguments) {
      status = DropNextFrame(s, c);
      if (status < 0) return status;
    }
    // A peer that sends faster than we read never lets a wait happen, so the
    // waits alone would not end this search.
    if (exchange.Deadline().Expired()) return StackErrTimeout;
  }
}

std::int32_t StackSendRequestArgs(StackSession* s, std::int32_t index, std::int32_t opcode, const char* format,
                                  const StackArgs* args) {
  if (s == nullptr) return StackErrInvalidSession;
  if (s->flags & StackFlagSimulate) return 0;
  StackSlot* slot = StackSlotOf(s, index);
  if (slot == nullptr) return StackErrUnknownIndex;
  // A bad format must fail before the preamble is queued: a preamble without
  // its argument frame would shift every later frame on the connection.
  const std::int32_t length = StackFormatLength(format, args);
  if (length < 0) return length;
  StackConnection* c = slot->connection;
  if (c->broken != 0) return c->broken;
  StackExchange exchange(s);
  const RequestMark mark{c->sendUsed, c->framesSent, c->bytesSent};
  std::int32_t status = StackWritePreamble(s, index, opcode);
  if (status >= 0) status = StackWriteFrame(s, index, format, args);
  if (status < 0) {
    TakeBack(c, mark);
    return status;
  }
  ++slot->owed;
  return status;
}

std::int32_t StackReceiveReplyArgs(StackSession* s, std::int32_t* index, std::int32_t expectedCode, const char* format,
                                   const StackArgs* args) {
  if (s == nullptr) return StackErrInvalidSession;
  if (s->flags & StackFlagSimulate) return 0;
  StackExchange exchange(s);
  const std::int32_t wanted = index ? *index : -1;
  std::int32_t from = wanted;
  std::int32_t flags = 0;
  std::int32_t status = StackReadPreamble(s, &from, &flags, expectedCode);
  if (status < 0) {
    GiveUpOwedReply(s, wanted, expectedCode);
    return status;
  }
  if (index != nullptr) *index = from;
  if (!(flags & kFlagArguments)) return 0;
  StackSlot* slot = StackSlotOf(s, from);
  StackConnection* c = slot->connection;
  status = StackReadFrameHeader(s, c);
  if (status < 0) return status;
  c->dropNextFrame = false;
  if (c->currentSlot != slot) {
    StackDiscardFrameOn(s, c);
    return StackErrBadResponse;
  }
  const std::int32_t consumed = stack_format_detail::ReadPass(s, c, format, args);
  // Payload the format leaves unread is dropped too: every frame is consumed
  // whole before the next one is read (a time-out here leaves the rest to be
  // dropped at the start of the next exchange).
  StackDiscardFrameOn(s, c);
  return consumed;
}

void StackFreeArray(void* elements) { std::free(elements); }
