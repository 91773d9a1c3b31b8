// Transport sessions: resources to indexes, indexes to slots on shared
// connections, flags and time-out.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "access/stack_session.h"

namespace {

struct ParsedResource {
  std::string host;
  std::int32_t port = StackDefaultPort;
  std::int32_t slot = 0;
};

// Accepts a decimal number only if it fills the whole text: "12x" fails because end stops at the
// x. *out is written on success alone, so a default already there survives a failure.
bool ParseInt(const std::string& text, std::int32_t* out) {
  if (text.empty()) return false;
  // strtol reports overflow through errno but does not reset it on success, so an old value would
  // look like a failure here.
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
  *out = static_cast<std::int32_t>(value);
  return true;
}

// "host slot" or "host port slot", blank-separated.
bool ParseResourceName(const char* name, ParsedResource* out) {
  std::string words[4];
  int count = 0;
  for (const char* p = name; *p != '\0';) {
    if (*p == ' ' || *p == '\t') {
      ++p;
      continue;
    }
    // Keeps a fifth word from running past the array. Four words still fit, but are rejected below
    // because only two or three are valid.
    if (count == 4) return false;
    const char* start = p;
    while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
    words[count++].assign(start, p);
  }
  // "box 3" gives slot 3 on the default port, while "box 5000 3" gives port 5000 and slot 3. On
  // failure *out may be partly filled and must not be used.
  if (count == 2) {
    out->host = words[0];
    if (!ParseInt(words[1], &out->slot)) return false;
  } else if (count == 3) {
    out->host = words[0];
    if (!ParseInt(words[1], &out->port) || !ParseInt(words[2], &out->slot)) return false;
  } else {
    return false;
  }
  // These limits protect later steps: AddResource narrows the slot to one byte, and NewConnection
  // would cut a longer host, which FindConnection could then no longer match.
  return out->host.size() < static_cast<std::size_t>(StackNameCapacity) && out->slot >= 0 && out->slot <= 255 &&
         out->port > 0 && out->port <= 0xFFFF;
}

// Hosts are compared as text, so two spellings of the same machine get separate connections.
StackConnection* FindConnection(StackSession* s, const ParsedResource& r) {
  for (StackConnection* c : s->connections) {
    if (c->port == r.port && r.host == c->host) return c;
  }
  return nullptr;
}

bool ConnectionInUse(const StackSession* s, const StackConnection* c) {
  return std::any_of(s->slots.begin(), s->slots.end(), [c](const auto& slot) { return slot->connection == c; });
}

// Destroys c, so no slot may still point to it. The pending read state is cleared as well, since
// it would otherwise refer to a deleted connection.
void DropConnection(StackSession* s, StackConnection* c) {
  StackCloseConnection(c);
  if (s->pendingConnection == c) {
    s->pendingConnection = nullptr;
    s->pendingIndex = -1;
  }
  s->connections.erase(std::remove(s->connections.begin(), s->connections.end(), c), s->connections.end());
  s->owned.erase(std::remove_if(s->owned.begin(), s->owned.end(), [c](const auto& p) { return p.get() == c; }),
                 s->owned.end());
}

// Adds the slot to its connection's table; false when the number is taken.
bool EnterSlot(StackSlot* slot) {
  // The table is indexed by slot number and grows on demand: entering slot 5 into an empty table
  // makes it 6 entries long, with the unused ones null.
  auto& table = slot->connection->slotTable;
  if (table.size() <= slot->slot) table.resize(slot->slot + 1u, nullptr);
  if (table[slot->slot] != nullptr) return false;
  table[slot->slot] = slot;
  return true;
}

StackConnection* NewConnection(StackSession* s, const std::string& host, std::int32_t port) {
  auto c = std::make_unique<StackConnection>();
  std::memcpy(c->host, host.c_str(), std::min<std::size_t>(host.size(), StackNameCapacity - 1));
  c->port = port;
  // The raw pointer stays valid when the vectors grow, because owned holds the connection through
  // a unique_ptr and only that pointer moves.
  StackConnection* raw = c.get();
  s->owned.push_back(std::move(c));
  s->connections.insert(s->connections.begin(), raw);
  return raw;
}

// Inserting at the front gives the newest-first order that Bind uses to settle duplicates. The
// index table and the connection's slot table are not touched here; the caller fills them once all
// slots exist.
void BindIndex(StackSession* s, StackConnection* c, std::uint8_t slotNumber, std::int32_t index) {
  auto slot = std::make_unique<StackSlot>();
  slot->connection = c;
  slot->slot = slotNumber;
  slot->index = index;
  s->slots.insert(s->slots.begin(), std::move(slot));
}

// Step 3 of opening: one resource to one index (or to the failed list).
void AddResource(StackSession* s, StackResource* r, std::int32_t index, StackResourceList* opened,
                 StackResourceList* failed) {
  r->index = index;
  // Stands until Bind replaces it with 0 or an error. Being in the opened list is likewise
  // provisional, as Bind may still move the resource to the failed list.
  r->status = StackErrNotStarted;
  // A name with no terminator inside its buffer must be caught before the code below reads it as a
  // string.
  if (::strnlen(r->name, StackNameCapacity) >= static_cast<std::size_t>(StackNameCapacity)) {
    r->status = StackErrInvalidAddress;
    StackMoveResource(r, failed);
    return;
  }
  // An empty name counts as opened but gets no slot: its index stays null in the index table, and
  // StackSlotOf returns null for it.
  if (r->name[0] == '\0') {
    r->status = 0;
    StackMoveResource(r, opened);
    return;
  }
  ParsedResource parsed;
  if (!ParseResourceName(r->name, &parsed)) {
    r->status = StackErrInvalidAddress;
    StackMoveResource(r, failed);
    return;
  }
  // Remembers only a connection created by this call. If memory runs out, a shared one must stay,
  // because earlier indexes use it.
  StackConnection* made = nullptr;
  try {
    StackConnection* c = (s->flags & StackFlagNoSharing) ? nullptr : FindConnection(s, parsed);
    if (c == nullptr) c = made = NewConnection(s, parsed.host, parsed.port);
    BindIndex(s, c, static_cast<std::uint8_t>(parsed.slot), index);
    StackMoveResource(r, opened);
  } catch (const std::bad_alloc&) {
    if (made != nullptr) DropConnection(s, made);
    r->status = StackErrNoMemory;
    StackMoveResource(r, failed);
  }
}

// Relies on byIndex being ordered by index. The status comes by value, which matters because
// removing the index may destroy the connection it was read from.
void FailIndex(StackSession* s, std::vector<StackResource*>& byIndex, std::int32_t index, std::int32_t status,
               StackResourceList* failed) {
  StackResource* r = byIndex[static_cast<std::size_t>(index)];
  r->status = status;
  StackMoveResource(r, failed);
  StackRemoveIndex(s, index);
}

std::int32_t Bind(StackSession* s, std::vector<StackResource*>& byIndex, StackResourceList* failed) {
  s->indexCount = static_cast<std::int32_t>(byIndex.size());
  // One entry per requested resource, including those already failed, whose entries stay null. An
  // index therefore equals the resource's position in the request, whatever happened to the
  // others.
  s->indexTable.assign(byIndex.size(), nullptr);
  for (const auto& slot : s->slots) s->indexTable[static_cast<std::size_t>(slot->index)] = slot.get();
  // A negative result fails the whole open, while the outcome of a single connection is read from
  // its lastError further down.
  const std::int32_t connected = StackConnectAll(s->connections);
  if (connected < 0) return connected;
  // Newest first: of several indexes on one slot of a connection, the last made keeps it.
  std::vector<std::int32_t> duplicates;
  // If indexes 0 and 2 both name slot 3 of one connection, 2 is visited first and enters the
  // table, so 0 is the duplicate. Duplicates are only collected here, because FailIndex erases
  // from s->slots and would invalidate this loop.
  for (const auto& slot : s->slots) {
    if (!EnterSlot(slot.get())) duplicates.push_back(slot->index);
  }
  for (std::int32_t index : duplicates) FailIndex(s, byIndex, index, StackErrDuplicateEntry, failed);
  // Walks the index table rather than s->slots for the same reason: FailIndex removes slots on the
  // way.
  for (std::int32_t index = 0; index < s->indexCount; ++index) {
    StackSlot* slot = s->indexTable[static_cast<std::size_t>(index)];
    if (slot == nullptr) continue;
    if (slot->connection->lastError != 0) {
      FailIndex(s, byIndex, index, slot->connection->lastError, failed);
    } else {
      byIndex[static_cast<std::size_t>(index)]->status = 0;
    }
  }
  return 0;
}

}  // namespace

std::int32_t StackStartup() { return sock::Startup(); }
void StackCleanup() { sock::Cleanup(); }

StackSlot* StackSlotOf(const StackSession* s, std::int32_t index) {
  if (s == nullptr || index < 0 || index >= s->indexCount) return nullptr;
  return s->indexTable[static_cast<std::size_t>(index)];
}

// Moves the resources out of requested into opened or failed, so a result of 0 does not mean that
// all of them opened: the failed list and each status tell. On an error no session is returned,
// but the resources stay in whichever list they had reached.
std::int32_t StackOpenSession(StackSession** out, std::int32_t flags, StackResourceList* requested,
                              StackResourceList* opened, StackResourceList* failed) {
  if (out == nullptr || requested == nullptr || opened == nullptr || failed == nullptr) return StackErrInvalidSession;
  *out = nullptr;
  auto* s = new (std::nothrow) StackSession();
  if (s == nullptr) return StackErrNoMemory;
  s->flags = flags;
  // Whatever the two result lists held is deleted, so neither may be the same list as requested.
  StackFreeResourceList(opened);
  StackFreeResourceList(failed);
  *out = s;
  if (flags & StackFlagNoResources) return 0;
  std::int32_t status = 0;
  try {
    std::vector<StackResource*> byIndex;
    for (StackResource* r = requested->first; r != nullptr;) {
      // Must be read before AddResource, which relinks r into another list and changes r->next.
      StackResource* next = r->next;
      byIndex.push_back(r);
      AddResource(s, r, static_cast<std::int32_t>(byIndex.size() - 1), opened, failed);
      r = next;
    }
    status = Bind(s, byIndex, failed);
  } catch (const std::bad_alloc&) {
    status = StackErrNoMemory;
  }
  if (status != 0) {
    StackFreeSession(s);
    *out = nullptr;
  }
  return status;
}

std::int32_t StackFreeSession(StackSession* s) {
  if (s == nullptr) return StackErrInvalidSession;
  for (StackConnection* c : s->connections) StackCloseConnection(c);
  delete s;
  return 0;
}

// The other indexes keep their numbers, as the entry is only set to null and indexCount does not
// shrink. The connection is closed and destroyed with its last slot, so pointers to either must
// not be kept across this call.
std::int32_t StackRemoveIndex(StackSession* s, std::int32_t index) {
  if (s == nullptr) return StackErrInvalidSession;
  StackSlot* slot = StackSlotOf(s, index);
  if (slot == nullptr) return StackErrUnknownIndex;
  StackConnection* c = slot->connection;
  // A slot that lost as a duplicate is not in the table; its number belongs to another slot, whose
  // entry must survive.
  if (slot->slot < c->slotTable.size() && c->slotTable[slot->slot] == slot) c->slotTable[slot->slot] = nullptr;
  if (c->currentSlot == slot) c->currentSlot = nullptr;
  s->indexTable[static_cast<std::size_t>(index)] = nullptr;
  if (s->pendingIndex == index) s->pendingIndex = -1;
  s->slots.erase(std::remove_if(s->slots.begin(), s->slots.end(), [slot](const auto& p) { return p.get() == slot; }),
                 s->slots.end());
  if (!ConnectionInUse(s, c)) DropConnection(s, c);
  return 0;
}

// Works on the whole connection, so other indexes sharing it are cut off and reconnected too. If
// connecting fails, only this index is removed, and the others remain with the connection's error.
std::int32_t StackReconnectIndex(StackSession* s, std::int32_t index) {
  if (s == nullptr) return StackErrInvalidSession;
  StackSlot* slot = StackSlotOf(s, index);
  if (slot == nullptr) return StackErrUnknownIndex;
  StackConnection* c = slot->connection;
  StackCloseConnection(c);
  StackResetConnection(c);
  if (s->pendingConnection == c) {
    s->pendingConnection = nullptr;
    s->pendingIndex = -1;
  }
  std::vector<StackConnection*> one{c};
  const std::int32_t connected = StackConnectAll(one);
  // Copied before the removal below, which may destroy c.
  const std::int32_t status = connected < 0 ? connected : c->lastError;
  if (status != 0) StackRemoveIndex(s, index);
  return status;
}

// Returns the error of one failed index, or 0 when no connection has one. With two failing,
// repeated calls alternate between them and do not reach 0 until the errors are gone.
std::int32_t StackNextFailedIndex(StackSession* s, std::int32_t* index) {
  if (s == nullptr || index == nullptr) return StackErrInvalidSession;
  for (auto it = s->slots.begin(); it != s->slots.end(); ++it) {
    const std::int32_t error = (*it)->connection->lastError;
    if (error == 0) continue;
    *index = (*it)->index;
    // Only the owning pointers move; the slots stay where they are, so the index and slot tables
    // remain valid.
    std::rotate(it, it + 1, s->slots.end());  // the next call visits the others first
    return error;
  }
  return 0;
}

// The open-time bits are tested first, so a mask mixing them with changeable ones is refused as a
// whole. A mask without any known bit, 0 included, is an invalid call.
std::int32_t StackCheckFlags(const StackSession* s, std::int32_t bits) {
  if (s == nullptr) return StackErrInvalidSession;
  if (bits & (StackFlagNoResources | StackFlagNoSharing)) return StackErrInitOnly;
  if (bits & (StackFlagSimulate | StackFlagKeepReading)) return 0;
  return StackErrInvalidCall;
}

std::int32_t StackSetFlags(StackSession* s, std::int32_t bits) {
  const std::int32_t status = StackCheckFlags(s, bits);
  if (status == 0) s->flags |= bits;
  return status;
}

std::int32_t StackClearFlags(StackSession* s, std::int32_t bits) {
  const std::int32_t status = StackCheckFlags(s, bits);
  if (status == 0) s->flags &= ~bits;
  return status;
}

std::int32_t StackGetFlags(const StackSession* s) { return s ? s->flags : 0; }

// An exchange in progress keeps the deadline it built on entry; the new value applies from the
// next outermost StackExchange.
std::int32_t StackSetTimeout(StackSession* s, const StackTimeout* timeout) {
  if (s == nullptr) return StackErrInvalidSession;
  if (timeout == nullptr || timeout->seconds < 0 || timeout->nanoseconds < 0) return StackErrInvalidTime;
  s->timeout = *timeout;
  return 0;
}

std::int32_t StackGetTimeout(const StackSession* s, StackTimeout* out) {
  if (s == nullptr) return StackErrInvalidSession;
  if (out == nullptr) return StackErrInvalidTime;
  *out = s->timeout;
  return 0;
}

// The count belongs to the connection, so indexes that share one report the same number.
std::int32_t StackGetFramesSent(const StackSession* s, std::int32_t index) {
  const StackSlot* slot = StackSlotOf(s, index);
  return slot ? slot->connection->framesSent : -1;
}

std::int32_t StackGetFramesReceived(const StackSession* s, std::int32_t index) {
  const StackSlot* slot = StackSlotOf(s, index);
  return slot ? slot->connection->framesReceived : -1;
}

// A first failed exchange can mark the connection suspect and a matching reply clears that again,
// so this may turn false later. It holds for every index on the connection.
bool StackIndexUnanswered(const StackSession* s, std::int32_t index) {
  const StackSlot* slot = StackSlotOf(s, index);
  return slot != nullptr && (slot->connection->suspect || slot->connection->broken != 0);
}

// Builds a session around a socket without any connecting: slots {4, 7} become index 0 on slot 4
// and index 1 on slot 7. Unlike in Bind, a repeated slot number fails the whole call.
std::int32_t StackAttachSocket(StackSession** out, std::int32_t flags, SocketHandle socket, const std::uint8_t* slots,
                               std::int32_t count) {
  if (out == nullptr || (slots == nullptr && count > 0) || count < 0) return StackErrInvalidBuffer;
  *out = nullptr;
  try {
    auto s = std::make_unique<StackSession>();
    s->flags = flags;
    StackConnection* c = NewConnection(s.get(), "", 0);
    for (std::int32_t i = 0; i < count; ++i) BindIndex(s.get(), c, slots[i], i);
    s->indexCount = count;
    s->indexTable.assign(static_cast<std::size_t>(count), nullptr);
    for (const auto& slot : s->slots) {
      if (!EnterSlot(slot.get())) return StackErrDuplicateEntry;
      s->indexTable[static_cast<std::size_t>(slot->index)] = slot.get();
    }
    // Set only after everything that can fail, so on an error the session is destroyed without
    // having held the socket, which stays with the caller.
    c->socket = socket;
    *out = s.release();
    return 0;
  } catch (const std::bad_alloc&) {
    return StackErrNoMemory;
  }
}
