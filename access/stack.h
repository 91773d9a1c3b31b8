// The instrument transport: sessions of numbered indexes bound to card slots
// on TCP connections to mainframes, framed requests and replies, and the
// argument format language that packs message bodies.
//
// Results: a count (0 or more) on success, a negative StackErrorCode on
// failure. No call takes a lock: a session must be used by one call at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "access/stack_errors.h"
#include "access/stack_opcodes.h"
#include "access/stack_tag_mask.h"

struct StackTimeout {
  std::int32_t seconds;
  std::int32_t nanoseconds;
};

// Session flags.
constexpr std::int32_t StackFlagNoResources = 0x01;  // make the session without resources
constexpr std::int32_t StackFlagNoSharing = 0x02;    // every resource gets its own connection
constexpr std::int32_t StackFlagSimulate = 0x10;     // sends and receives do nothing
constexpr std::int32_t StackFlagKeepReading = 0x20;  // read past replies that do not match

constexpr std::int32_t StackDefaultPort = 7117;
constexpr std::int32_t StackNameCapacity = 128;  // resource names and hosts, terminator included
constexpr std::int32_t StackBufferCapacity = 4096;
constexpr std::int32_t StackMaxPayload = 0x7FFF;
constexpr std::uint8_t StackFrameMarker = 0xB6;
constexpr std::int32_t StackFormatMaxChars = 1024;
constexpr StackTimeout StackDefaultTimeout = {25, 0};

// ---------------------------------------------------------------------------
// Library start and stop (paired; harmless where sockets need no start).
std::int32_t StackStartup();
void StackCleanup();

// ---------------------------------------------------------------------------
// Resources: "host slot" or "host port slot", in caller-owned lists.
struct StackResourceList;

struct StackResource {
  char name[StackNameCapacity] = {};
  std::int32_t index = -1;
  std::int32_t status = 0;
  std::int32_t spare = 0;
  StackResource* prev = nullptr;
  StackResource* next = nullptr;
  StackResourceList* list = nullptr;
};

struct StackResourceList {
  StackResource* first = nullptr;
  StackResource* last = nullptr;
};

std::int32_t StackInitList(StackResourceList* list);
StackResource* StackNewResource(StackResourceList* list, const char* text);
std::int32_t StackMoveResource(StackResource* resource, StackResourceList* list);
std::int32_t StackFreeResource(StackResource* resource);
std::int32_t StackFreeResourceList(StackResourceList* list);
StackResource* StackFirstResource(StackResourceList* list);
StackResource* StackNextResource(StackResource* resource);
StackResource* StackLastResource(StackResourceList* list);
StackResource* StackPrevResource(StackResource* resource);
StackResource* StackFindResourceByIndex(StackResourceList* list, std::int32_t index);
StackResource* StackFindResourceByName(StackResourceList* list, const char* text);
StackResource* StackFindResourceBySpare(StackResourceList* list, std::int32_t spare);

// ---------------------------------------------------------------------------
// Sessions.
struct StackSession;

std::int32_t StackOpenSession(StackSession** out, std::int32_t flags, StackResourceList* requested,
                              StackResourceList* opened, StackResourceList* failed);
std::int32_t StackFreeSession(StackSession* session);
std::int32_t StackRemoveIndex(StackSession* session, std::int32_t index);
std::int32_t StackReconnectIndex(StackSession* session, std::int32_t index);
std::int32_t StackNextFailedIndex(StackSession* session, std::int32_t* index);
std::int32_t StackSetFlags(StackSession* session, std::int32_t bits);
std::int32_t StackClearFlags(StackSession* session, std::int32_t bits);
std::int32_t StackGetFlags(const StackSession* session);
std::int32_t StackCheckFlags(const StackSession* session, std::int32_t bits);
std::int32_t StackSetTimeout(StackSession* session, const StackTimeout* timeout);
std::int32_t StackGetTimeout(const StackSession* session, StackTimeout* out);

// ---------------------------------------------------------------------------
// Requests and replies.
//
// Each format item takes one pointer ("%4": pointer to the value), an array
// item two ("%a1": pointer to an int32 count, then pointer to the element
// pointer). The templates below accept pointers only and pass how many were
// given, so a format that asks for more items than the call supplies fails
// with StackErrInvalidBuffer instead of reading past the arguments.
struct StackArgs {
  void* const* pointers;
  std::int32_t count;
};

namespace stack_detail {
inline void* ArgPointer(std::nullptr_t) { return nullptr; }
template <typename T>
void* ArgPointer(T* p) {
  return const_cast<void*>(static_cast<const volatile void*>(p));
}
}  // namespace stack_detail

std::int32_t StackSendRequestArgs(StackSession* session, std::int32_t index, std::int32_t opcode,
                                  const char* format, const StackArgs* args);
std::int32_t StackReceiveReplyArgs(StackSession* session, std::int32_t* index, std::int32_t expectedCode,
                                   const char* format, const StackArgs* args);

// Queues one request (preamble frame + argument frame) for the index's slot.
// Result: the number of argument pointers consumed, or a StackErrorCode.
template <typename... Pointers>
std::int32_t StackSendRequest(StackSession* session, std::int32_t index, std::int32_t opcode,
                              const char* format, Pointers... pointers) {
  void* const list[] = {stack_detail::ArgPointer(pointers)..., nullptr};
  const StackArgs args{list, static_cast<std::int32_t>(sizeof...(Pointers))};
  return StackSendRequestArgs(session, index, opcode, format, &args);
}

// Reads the reply with the expected code from *index (-1: any index; the
// index it came from is written back). Result: the number of pointers
// consumed when an argument frame followed, 0 when none did (outputs keep
// their preset values), or a StackErrorCode.
template <typename... Pointers>
std::int32_t StackReceiveReply(StackSession* session, std::int32_t* index, std::int32_t expectedCode,
                               const char* format, Pointers... pointers) {
  void* const list[] = {stack_detail::ArgPointer(pointers)..., nullptr};
  const StackArgs args{list, static_cast<std::int32_t>(sizeof...(Pointers))};
  return StackReceiveReplyArgs(session, index, expectedCode, format, &args);
}

// Frees an element array that a reply's array item allocated. A failed
// receive may already have handed out arrays of earlier items: free every
// element pointer that is not null afterwards, whatever the result.
void StackFreeArray(void* elements);

// Sends every buffered frame of the session now.
std::int32_t StackFlush(StackSession* session);
// Forgets the unsent bytes of every connection.
std::int32_t StackDropUnsent(StackSession* session);

// Frame counters of an index's connection; -1 for an index without a slot.
std::int32_t StackGetFramesSent(const StackSession* session, std::int32_t index);
std::int32_t StackGetFramesReceived(const StackSession* session, std::int32_t index);
// True when the index's connection gave up a reply since its last exchange that
// succeeded, or can no longer be used; false for an index without a slot.
bool StackIndexUnanswered(const StackSession* session, std::int32_t index);

// Raw frames: one frame of length bytes to the index's slot; or up to length
// bytes of the current received frame's payload (next header read when none
// is pending; *index -1 for any).
std::int32_t StackWriteRawFrame(StackSession* session, std::int32_t index, const void* bytes,
                                std::int32_t length);
std::int32_t StackReadRaw(StackSession* session, std::int32_t* index, void* buffer, std::int32_t length);
