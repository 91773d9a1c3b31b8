// The transport session record and the frame-level operations under
// StackSendRequest / StackReceiveReply. Internal to the transport (tests and
// the fuzz target use it to reach the frame layer directly).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "access/stack.h"
#include "access/stack_connection.h"
#include "access/stack_deadline.h"

struct StackSession {
  std::int32_t flags = 0;
  std::vector<std::unique_ptr<StackSlot>> slots;  // newest first
  std::vector<StackSlot*> indexTable;             // null: index without a connection
  std::int32_t indexCount = 0;
  bool unsent = false;
  std::int32_t pendingIndex = -1;
  StackConnection* pendingConnection = nullptr;  // connection whose frame payload is being read
  StackTimeout timeout = StackDefaultTimeout;
  std::vector<std::unique_ptr<StackConnection>> owned;
  std::vector<StackConnection*> connections;  // newest first; reordered by the readable wait
  const StackDeadline* deadline = nullptr;      // the exchange in progress, if any
};

// Holds one deadline for the whole of an exchange; nested calls share it.
class StackExchange {
 public:
  explicit StackExchange(StackSession* session)
      : session_(session), own_(session->timeout), outer_(session->deadline == nullptr) {
    if (outer_) session_->deadline = &own_;
  }
  ~StackExchange() {
    if (outer_) session_->deadline = nullptr;
  }
  StackExchange(const StackExchange&) = delete;
  StackExchange& operator=(const StackExchange&) = delete;
  const StackDeadline& Deadline() const { return *session_->deadline; }

 private:
  StackSession* session_;
  StackDeadline own_;
  bool outer_;
};

// The slot bound to an index, or null (out of range or without a connection).
StackSlot* StackSlotOf(const StackSession* session, std::int32_t index);

// Binds an already connected socket as one connection carrying the given
// slots, indexes 0..count-1 in order (tests and the fuzz target feed bytes
// through it without a network).
std::int32_t StackAttachSocket(StackSession** out, std::int32_t flags, SocketHandle socket,
                               const std::uint8_t* slots, std::int32_t count);

// --- format language ---------------------------------------------------------
// One item of a format: `count` elements of `size` bytes at `data`; `second`
// is the second digit (0 when none). For an array item `countPointer` is the
// caller's count and `elements` the caller's element pointer.
struct StackItem {
  bool isArray;
  std::int32_t size;
  std::int32_t second;
  void* data;          // plain item: the value
  std::int32_t* countPointer;
  void** elements;
};
using StackItemCallback = std::int32_t (*)(StackItem& item, void* data);
// Calls back once per item (an array's count first as its own plain item is
// folded into the array item). Result: pointers consumed, or an error.
std::int32_t StackParseFormat(const char* format, const StackArgs* args, StackItemCallback callback, void* data);

std::int32_t StackFormatLength(const char* format, const StackArgs* args);  // size pass
std::int32_t StackPackItems(StackSession* session, StackConnection* c, const std::uint8_t* bytes,
                            std::int32_t count, std::int32_t size, std::int32_t second);
std::int32_t StackUnpackItems(StackSession* session, StackConnection* c, std::uint8_t* bytes, std::int32_t count,
                              std::int32_t size, std::int32_t second);
std::int32_t StackPackItemsAt(StackSession* session, std::int32_t index, const void* bytes, std::int32_t count,
                              std::int32_t size, std::int32_t second);
std::int32_t StackUnpackItemsAt(StackSession* session, std::int32_t index, void* bytes, std::int32_t count,
                                std::int32_t size, std::int32_t second);

namespace stack_format_detail {
// Packs the items into the connection's send buffer / unpacks them from its
// current frame; the number of pointers consumed, or an error.
std::int32_t WritePass(StackSession* session, StackConnection* c, const char* format, const StackArgs* args);
std::int32_t ReadPass(StackSession* session, StackConnection* c, const char* format, const StackArgs* args);
}  // namespace stack_format_detail

// --- frames ----------------------------------------------------------------------
std::int32_t StackWriteFrameHeader(StackSession* session, std::int32_t index, std::int32_t length);
std::int32_t StackWriteFrame(StackSession* session, std::int32_t index, const char* format, const StackArgs* args);
std::int32_t StackWriteHeaderFor(StackSession* session, std::int32_t index, const char* format, const StackArgs* args);
std::int32_t StackWritePreamble(StackSession* session, std::int32_t index, std::int32_t opcode);

// Reads the next frame header on a connection; the frame's slot (null for a
// slot byte that names no bound slot) becomes the connection's current slot.
std::int32_t StackReadFrameHeader(StackSession* session, StackConnection* c);
// Picks the connection to read from for *index (-1: any), flushing first,
// and reads the next header unless a frame's payload is pending there.
std::int32_t StackSelectConnection(StackSession* session, std::int32_t* index, StackConnection** out);
// Unpacks the current frame of *index's connection by a format.
std::int32_t StackReadFrame(StackSession* session, std::int32_t* index, const char* format, const StackArgs* args);
std::int32_t StackReadPreamble(StackSession* session, std::int32_t* index, std::int32_t* flags,
                               std::int32_t expectedCode);
// Drops the rest of the current frame of the pending connection.
std::int32_t StackDiscardFrame(StackSession* session);
std::int32_t StackDiscardFrameOn(StackSession* session, StackConnection* c);
// Marks the frame's payload as used up.
void StackEndFrame(StackSession* session, StackConnection* c);
