// The argument format language: "%N", "%NM", "%aN", "%aNM" items separated by
// blanks, each naming a size of 1, 2, 4 or 8 bytes (big-endian on the wire).
#include <cstdlib>
#include <cstring>

#include "access/stack_session.h"

namespace {

// Walks a format text together with a list of argument pointers and turns each item into a byte
// count, into bytes in a connection's send buffer, or into values taken from its receive ring. One
// parser serves all three jobs: it hands each item to a callback and stops at the first negative
// result. Writing needs the size pass before the write pass, because the frame header carries the
// length ahead of the payload. Reading lowers payloadLeft as it copies and ends the frame once
// that reaches 0.
bool IsDigit19(char ch) { return ch >= '1' && ch <= '9'; }

// Takes the next argument pointer; null when the call supplied no more.
bool NextPointer(const StackArgs* args, std::int32_t* used, void** out) {
  // A missing pointer list counts as used up, even when the stated count is positive.
  if (*used >= args->count || args->pointers == nullptr) return false;
  *out = args->pointers[(*used)++];
  return true;
}

// Fills from the last byte backwards, taking the low byte each time, so the result does not depend
// on the host's byte order: 0x1234 with size 2 puts 0x34 in out[1], then 0x12 in out[0].
void StoreBigEndian(std::uint8_t* out, std::uint64_t value, int size) {
  for (int i = size - 1; i >= 0; --i) {
    out[i] = static_cast<std::uint8_t>(value);
    value >>= 8;
  }
}

// Shifts the bytes gathered so far up by eight for each new one: 0x12, 0x34 gives 0x12, then
// 0x1234.
std::uint64_t LoadBigEndian(const std::uint8_t* in, int size) {
  std::uint64_t value = 0;
  for (int i = 0; i < size; ++i) value = (value << 8) | in[i];
  return value;
}

// Host value at `host` (size bytes) -> wire bytes.
void ToWire(std::uint8_t* wire, const std::uint8_t* host, int size, int second) {
  // For "%84" the two words keep their memory order. On a little-endian host the words {1, 2} go
  // out as 00 00 00 01 00 00 00 02; sent as a single 8-byte value they would go out as 00 00 00 02
  // 00 00 00 01.
  if (size == 8 && second == 4) {  // two 32-bit words, the lower address first
    std::uint32_t words[2];
    std::memcpy(words, host, 8);
    StoreBigEndian(wire, words[0], 4);
    StoreBigEndian(wire + 4, words[1], 4);
    return;
  }
  // The values go through memcpy because the caller's bytes need not be aligned for their size.
  // Sizes other than 1, 2, 4 and 8 are refused before this point, so the default case is a single
  // byte.
  switch (size) {
    case 2: { std::uint16_t v; std::memcpy(&v, host, 2); StoreBigEndian(wire, v, 2); break; }
    case 4: { std::uint32_t v; std::memcpy(&v, host, 4); StoreBigEndian(wire, v, 4); break; }
    case 8: { std::uint64_t v; std::memcpy(&v, host, 8); StoreBigEndian(wire, v, 8); break; }
    default: wire[0] = host[0];
  }
}

void FromWire(std::uint8_t* host, const std::uint8_t* wire, int size, int second) {
  // Mirrors the word order of ToWire, so both sides of a "%84" item keep the first word at the
  // lower address.
  if (size == 8 && second == 4) {
    const std::uint32_t words[2] = {static_cast<std::uint32_t>(LoadBigEndian(wire, 4)),
                                    static_cast<std::uint32_t>(LoadBigEndian(wire + 4, 4))};
    std::memcpy(host, words, 8);
    return;
  }
  switch (size) {
    case 2: { const auto v = static_cast<std::uint16_t>(LoadBigEndian(wire, 2)); std::memcpy(host, &v, 2); break; }
    case 4: { const auto v = static_cast<std::uint32_t>(LoadBigEndian(wire, 4)); std::memcpy(host, &v, 4); break; }
    case 8: { const std::uint64_t v = LoadBigEndian(wire, 8); std::memcpy(host, &v, 8); break; }
    default: host[0] = wire[0];
  }
}

// Carried through the parser as the callback's untyped data pointer. Each pass makes its own, so
// cutShort starts out false for each pass.
struct FrameContext {
  StackSession* session;
  StackConnection* connection;
  // Set by the first item the rest of the frame cannot fill whole: that item
  // and every later one keep their presets, so a smaller later item is never
  // filled from the leftover bytes of a value that was cut short.
  bool cutShort = false;
};

// --- size pass -------------------------------------------------------------------
std::int32_t AddSize(StackItem& item, void* data) {
  // Adds one item's wire size to the running total. An array costs 4 bytes for its count plus its
  // elements, so "%4 %a2" with a count of 3 comes to 4 + 4 + 6 = 14.
  auto* total = static_cast<std::int64_t*>(data);
  if (!item.isArray) {
    if (item.data == nullptr) return StackErrInvalidBuffer;
    *total += item.size;
  } else {
    if (item.countPointer == nullptr || item.elements == nullptr) return StackErrInvalidBuffer;
    const std::int32_t count = *item.countPointer;
    if (count < 0) return StackErrSizeUnsupported;
    // A null element pointer is acceptable for an empty array, which is sent as its count alone.
    if (count > 0 && *item.elements == nullptr) return StackErrInvalidBuffer;
    *total += 4 + std::int64_t{count} * item.size;
  }
  // Checking after each item ends the walk as soon as the payload limit is passed, so the 64-bit
  // total cannot overflow however many items follow.
  return *total > StackMaxPayload ? StackErrSizeUnsupported : 0;
}

// --- write pass ------------------------------------------------------------------
std::int32_t PackItem(StackItem& item, void* data) {
  // Repeats the checks of the size pass, since the pointers and counts are read from the caller's
  // memory a second time here.
  auto* ctx = static_cast<FrameContext*>(data);
  if (!item.isArray) {
    if (item.data == nullptr) return StackErrInvalidBuffer;
    return StackPackItems(ctx->session, ctx->connection, static_cast<const std::uint8_t*>(item.data), 1, item.size,
                          item.second);
  }
  if (item.countPointer == nullptr || item.elements == nullptr) return StackErrInvalidBuffer;
  const std::int32_t count = *item.countPointer;
  if (count < 0) return StackErrSizeUnsupported;
  if (count > 0 && *item.elements == nullptr) return StackErrInvalidBuffer;
  std::int32_t status =
      StackPackItems(ctx->session, ctx->connection, reinterpret_cast<const std::uint8_t*>(&count), 1, 4, 0);
  // With a count of 0 the elements pointer may be null, and StackPackItems would refuse that.
  if (status < 0 || count == 0) return status;
  return StackPackItems(ctx->session, ctx->connection, static_cast<const std::uint8_t*>(*item.elements), count,
                        item.size, item.second);
}

// --- read pass -------------------------------------------------------------------
// Received counts are outside input: a count that is negative or larger than
// what the frame still holds is refused before anything is allocated or copied.
std::int32_t ReadArray(FrameContext* ctx, StackItem& item) {
  StackConnection* c = ctx->connection;
  if (item.countPointer == nullptr || item.elements == nullptr) return StackErrInvalidBuffer;
  // A count needs 4 bytes, so with 3 or fewer left the array is treated as absent, and this is no
  // error.
  if (ctx->cutShort || c->payloadLeft < 4) {  // count and elements keep their preset values
    ctx->cutShort = true;
    return 0;
  }
  std::int32_t received = 0;
  std::int32_t status = StackUnpackItems(ctx->session, c, reinterpret_cast<std::uint8_t*>(&received), 1, 4, 0);
  if (status < 0) return status;
  // On entry the caller's count is the capacity in elements; it is overwritten with the received
  // count only after the elements have been read.
  const std::int32_t capacity = *item.countPointer;
  if (capacity > 0 && received > capacity) return StackErrArrayTooLong;
  // The product is taken in 64 bits, so a huge count cannot wrap to a small one. With 10 bytes
  // left, 3 elements of size 4 need 12 and are refused.
  if (received < 0 || std::int64_t{received} * item.size > c->payloadLeft) return StackErrDecodeFailed;
  if (received == 0) {
    *item.countPointer = 0;
    // The elements pointer stays as the caller set it; nothing is allocated for an empty array.
    return 0;
  }
  void* target = *item.elements;
  void* allocated = nullptr;
  // A null elements pointer asks for a new buffer. A positive capacity still limits how many
  // elements are accepted.
  if (target == nullptr) {
    // One spare zero byte, so a received text is terminated even when the
    // caller forgets to bound it by its count.
    const std::size_t bytes = static_cast<std::size_t>(received) * static_cast<std::size_t>(item.size);
    allocated = std::calloc(bytes + 1, 1);
    if (allocated == nullptr) return StackErrNoMemory;
    target = allocated;
  } else if (capacity <= 0) {
    return StackErrArrayTooLong;  // caller's own elements without a stated capacity
  }
  status = StackUnpackItems(ctx->session, c, static_cast<std::uint8_t*>(target), received, item.size, item.second);
  if (status < 0) {
    // Releases only a buffer allocated here; for the caller's own elements the pointer is null and
    // free does nothing.
    std::free(allocated);
    return status;
  }
  *item.countPointer = received;
  // Ownership passes to the caller, who has to release the buffer with free. This holds even when
  // a later item of the same frame fails.
  if (allocated != nullptr) *item.elements = allocated;
  return 0;
}

std::int32_t UnpackItem(StackItem& item, void* data) {
  auto* ctx = static_cast<FrameContext*>(data);
  if (item.isArray) return ReadArray(ctx, item);
  if (item.data == nullptr) return StackErrInvalidBuffer;
  // With 3 bytes left, a "%4" item is skipped, and a "%1" after it is skipped too, although a byte
  // is there for it.
  if (ctx->cutShort || ctx->connection->payloadLeft < item.size) {  // not read: keeps its preset value
    ctx->cutShort = true;
    return 0;
  }
  return StackUnpackItems(ctx->session, ctx->connection, static_cast<std::uint8_t*>(item.data), 1, item.size,
                          item.second);
}

}  // namespace

// Returns the number of argument pointers consumed, not the number of items: "%4 %a1" gives 3, as
// an array takes one pointer for its count and one for its elements. A null format is an empty one
// and gives 0.
std::int32_t StackParseFormat(const char* format, const StackArgs* args, StackItemCallback callback, void* data) {
  if (format == nullptr) return 0;
  if (args == nullptr) return StackErrInvalidBuffer;
  std::int32_t used = 0;
  std::int32_t pos = 0;
  // Treats the character limit as the end of the text, so a format without a terminator is not
  // read past it.
  auto at = [&](std::int32_t i) { return i < StackFormatMaxChars ? format[i] : '\0'; };
  while (at(pos) != '\0') {
    if (at(pos) == ' ') {
      ++pos;
      continue;
    }
    if (at(pos) != '%') return StackErrBadFormat;
    ++pos;
    StackItem item{};
    if (at(pos) == 'a') {
      item.isArray = true;
      ++pos;
    }
    if (!IsDigit19(at(pos))) return StackErrBadFormat;
    item.size = at(pos++) - '0';
    // The second digit is optional. In "%84" the size is 8 and second is 4; a third digit would
    // fall through to the next round and be refused as a bad format.
    if (IsDigit19(at(pos))) item.second = at(pos++) - '0';
    if (item.size != 1 && item.size != 2 && item.size != 4 && item.size != 8) return StackErrSizeUnsupported;
    void* first = nullptr;
    if (!NextPointer(args, &used, &first)) return StackErrInvalidBuffer;
    if (item.isArray) {
      void* second = nullptr;
      if (!NextPointer(args, &used, &second)) return StackErrInvalidBuffer;
      item.countPointer = static_cast<std::int32_t*>(first);
      item.elements = static_cast<void**>(second);
    } else {
      item.data = first;
    }
    // The callback runs before the next item is parsed, so items ahead of a format error have
    // already been processed.
    if (callback != nullptr) {
      const std::int32_t status = callback(item, data);
      if (status < 0) return status;
    }
  }
  return used;
}

std::int32_t StackFormatLength(const char* format, const StackArgs* args) {
  std::int64_t total = 0;
  const std::int32_t status = StackParseFormat(format, args, AddSize, &total);
  // The narrowing loses nothing, because AddSize has already refused a total above
  // StackMaxPayload.
  return status < 0 ? status : static_cast<std::int32_t>(total);
}

std::int32_t StackPackItems(StackSession* s, StackConnection* c, const std::uint8_t* bytes, std::int32_t count,
                            std::int32_t size, std::int32_t second) {
  if (bytes == nullptr) return StackErrInvalidBuffer;
  if (size != 1 && size != 2 && size != 4 && size != 8) return StackErrSizeUnsupported;
  StackExchange exchange(s);
  // Counted in 64 bits so that a large count times 8 cannot overflow.
  std::int64_t left = std::int64_t{count} * size;
  while (left > 0) {
    std::int32_t free = c->sendCapacity - c->sendUsed;
    // A value is never split between two fillings of the buffer; if it does not fit whole, the
    // queued bytes are sent first.
    if (free < size) {
      // Set before sending, so that bytes left behind by a failed send are still known to the
      // session.
      s->unsent = true;
      const std::int32_t status = StackSendPending(s->connections, exchange.Deadline());
      if (status < 0) return status;
      free = c->sendCapacity - c->sendUsed;
      if (free < size) return StackErrInternal;
    }
    std::uint8_t* out = c->sendBuffer + c->sendUsed;
    if (size == 1) {  // byte runs as large as the free space
      const std::int32_t run = static_cast<std::int32_t>(left < free ? left : free);
      std::memcpy(out, bytes, static_cast<std::size_t>(run));
      bytes += run;
      c->sendUsed += run;
      left -= run;
      continue;
    }
    ToWire(out, bytes, size, second);
    bytes += size;
    c->sendUsed += size;
    left -= size;
  }
  s->unsent = true;
  return 0;
}

std::int32_t StackUnpackItems(StackSession* s, StackConnection* c, std::uint8_t* bytes, std::int32_t count,
                              std::int32_t size, std::int32_t second) {
  if (bytes == nullptr) return StackErrInvalidBuffer;
  if (size != 1 && size != 2 && size != 4 && size != 8) return StackErrSizeUnsupported;
  StackExchange exchange(s);
  std::int64_t left = std::int64_t{count} * size;
  // Refuses the whole request before a byte is consumed, so a read cannot run into the header of
  // the next frame.
  if (left > c->payloadLeft) return StackErrDecodeFailed;
  while (left > 0) {
    const std::int32_t need = size == 1 ? 1 : size;
    // Multi-byte values wait until they are complete in the ring; single bytes are taken in
    // whatever run has arrived.
    const std::int32_t status = StackFillRing(c, need, exchange.Deadline());
    if (status < 0) return status;
    const std::uint8_t* in = c->ring + c->readPos;
    std::int32_t took = size;
    if (size == 1) {
      took = static_cast<std::int32_t>(left < c->buffered ? left : c->buffered);
      std::memcpy(bytes, in, static_cast<std::size_t>(took));
    } else {
      FromWire(bytes, in, size, second);
    }
    bytes += took;
    c->readPos += took;
    c->buffered -= took;
    c->payloadLeft -= took;
    left -= took;
  }
  // Also reached with a count of 0, so a zero-byte read on an exhausted payload closes the frame
  // as well.
  if (c->payloadLeft == 0) StackEndFrame(s, c);
  return 0;
}

std::int32_t StackPackItemsAt(StackSession* s, std::int32_t index, const void* bytes, std::int32_t count,
                              std::int32_t size, std::int32_t second) {
  if (s == nullptr) return StackErrInvalidSession;
  StackSlot* slot = StackSlotOf(s, index);
  if (slot == nullptr) return StackErrUnknownIndex;
  return StackPackItems(s, slot->connection, static_cast<const std::uint8_t*>(bytes), count, size, second);
}

std::int32_t StackUnpackItemsAt(StackSession* s, std::int32_t index, void* bytes, std::int32_t count,
                                std::int32_t size, std::int32_t second) {
  if (s == nullptr) return StackErrInvalidSession;
  StackSlot* slot = StackSlotOf(s, index);
  if (slot == nullptr) return StackErrUnknownIndex;
  return StackUnpackItems(s, slot->connection, static_cast<std::uint8_t*>(bytes), count, size, second);
}

namespace stack_format_detail {
std::int32_t WritePass(StackSession* s, StackConnection* c, const char* format, const StackArgs* args) {
  FrameContext ctx{s, c};
  return StackParseFormat(format, args, PackItem, &ctx);
}
std::int32_t ReadPass(StackSession* s, StackConnection* c, const char* format, const StackArgs* args) {
  FrameContext ctx{s, c};
  return StackParseFormat(format, args, UnpackItem, &ctx);
}
}  // namespace stack_format_detail
