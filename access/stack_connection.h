// One TCP connection of a transport session to one mainframe, the slots bound
// on it, and the socket operations the message layer builds on.
#pragma once

#include <cstdint>
#include <vector>

#include "access/socket.h"
#include "access/stack.h"
#include "access/stack_deadline.h"

struct StackConnection;

// One index bound to a slot number on a connection. `owed` counts requests
// queued for the slot whose reply preamble has not been read; `staleCodes`
// holds the reply codes of those whose exchange failed, oldest first, so that
// such a reply is dropped when it arrives late instead of answering a later
// request, while a reply of another code is still matched as usual.
struct StackSlot {
  StackConnection* connection = nullptr;
  std::uint8_t slot = 0;
  std::int32_t index = -1;
  std::int32_t owed = 0;
  std::vector<std::int32_t> staleCodes;
};

struct StackConnection {
  char host[StackNameCapacity] = {};
  std::int32_t port = 0;
  SocketHandle socket = SocketInvalid;

  std::uint8_t sendBuffer[StackBufferCapacity];
  std::int32_t sendUsed = 0;
  std::int32_t sendCapacity = StackBufferCapacity;
  std::int64_t bytesSent = 0;  // everything that ever left the send buffer

  std::uint8_t ring[StackBufferCapacity];
  std::int32_t readPos = 0;
  std::int32_t buffered = 0;
  std::int32_t ringCapacity = StackBufferCapacity;

  std::int32_t framesSent = 0;
  std::int32_t framesReceived = -1;
  std::int32_t fairness = 0;
  std::int32_t payloadLeft = 0;
  std::int32_t lastError = 0;

  // Slot of the frame whose payload is being read; null for a frame whose slot
  // byte names no bound slot.
  StackSlot* currentSlot = nullptr;
  // The next frame is the argument frame of a reply that was given up.
  bool dropNextFrame = false;
  // A reply was given up since the last exchange that succeeded here; a
  // second failure then means the peer is not answering at all, and the
  // connection is reported broken rather than dropping every later reply.
  bool suspect = false;
  // Nonzero once the byte stream can no longer be trusted (undecodable header,
  // a request cut in half on the wire, peer closed): every use returns it
  // until the connection is opened again.
  std::int32_t broken = 0;

  std::vector<StackSlot*> slotTable;  // slot number -> bound slot, or null
};

// Socket error number (Windows Sockets numbering) -> StackErrorCode.
std::int32_t StackMapSocketError(int socketError);
int StackLastSocketError();

std::int32_t StackConnectAll(std::vector<StackConnection*>& connections);
std::int32_t StackOpenConnection(StackConnection* connection);
std::int32_t StackCloseConnection(StackConnection* connection);
// Forgets buffers, counters and bookkeeping (for a fresh connect).
void StackResetConnection(StackConnection* connection);

std::int32_t StackRecv(StackConnection* connection, void* buffer, std::int32_t length, const StackTimeout& timeout);
// Receives at least `minimum` and at most `maximum` bytes unless the deadline
// passes first: the bytes received, or an error (peer closed: StackErrConnectionLost).
std::int32_t StackRecvAtLeast(StackConnection* connection, std::uint8_t* buffer, std::int32_t minimum,
                              std::int32_t maximum, const StackDeadline& deadline);
// Makes at least `need` bytes (at most the ring's capacity) readable from the
// ring: 0, or StackErrTimeout / the connection's error.
std::int32_t StackFillRing(StackConnection* connection, std::int32_t need, const StackDeadline& deadline);

StackConnection* StackWaitReadable(std::vector<StackConnection*>& connections, const StackDeadline& deadline,
                                   std::int32_t* error);
void StackRotateConnection(std::vector<StackConnection*>& connections, std::size_t position, bool toFront);

std::int32_t StackSendPending(std::vector<StackConnection*>& connections, const StackDeadline& deadline);
std::int32_t StackSendConnection(StackConnection* connection);
std::int32_t StackSendBytes(StackConnection* connection, const std::uint8_t* bytes, std::int32_t length);
