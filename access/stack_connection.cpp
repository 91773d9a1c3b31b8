// Connecting, receiving into the ring, waiting for the first readable
// connection and sending the buffered frames of a session's connections.
#include "access/stack_connection.h"

#include <algorithm>
#include <cstring>

namespace {

// A connection whose byte stream went wrong stays unusable; remember why.
std::int32_t Break(StackConnection* c, std::int32_t error) {
  if (c->broken == 0) c->broken = error;
  c->lastError = error;
  return error;
}

// Sends what the socket takes now: 0 when the buffer emptied,
// StackErrWouldBlock when some is left, or the send error.
std::int32_t SendWhatFits(StackConnection* c) {
  const std::int32_t sent = StackSendBytes(c, c->sendBuffer, c->sendUsed);
  if (sent < 0) return sent;
  // The unsent tail moves to the front, so the next send starts at offset 0 again. With 100 bytes
  // buffered and 60 taken, 40 move down and bytesSent grows by 60.
  std::memmove(c->sendBuffer, c->sendBuffer + sent, static_cast<std::size_t>(c->sendUsed - sent));
  c->sendUsed -= sent;
  c->bytesSent += sent;
  if (c->sendUsed == 0) return 0;
  // Bytes are left over, and StackSendBytes put its reason for stopping in lastError; a hard error
  // there must not pass for a full socket.
  return c->lastError != 0 && c->lastError != StackErrWouldBlock ? c->lastError : StackErrWouldBlock;
}

}  // namespace

// Clears the stream state but not the socket, which has to be closed and opened separately. The
// slots stay in the table and lose only their owed count and stale codes.
void StackResetConnection(StackConnection* c) {
  c->sendUsed = 0;
  c->readPos = 0;
  c->buffered = 0;
  c->framesSent = 0;
  c->framesReceived = -1;
  c->fairness = 0;
  c->payloadLeft = 0;
  c->lastError = 0;
  c->currentSlot = nullptr;
  c->dropNextFrame = false;
  c->suspect = false;
  c->broken = 0;
  for (StackSlot* slot : c->slotTable) {
    if (slot == nullptr) continue;
    slot->owed = 0;
    slot->staleCodes.clear();
  }
}

std::int32_t StackOpenConnection(StackConnection* c) {
  // Checked before the cast to 16 bits, which would turn 65536 into port 0.
  if (c->port <= 0 || c->port > 0xFFFF) return StackErrInvalidAddress;
  std::uint32_t address = 0;
  std::int32_t status = sock::ResolveIPv4(c->host, &address);
  if (status != 0) return status;
  SocketHandle handle = SocketInvalid;
  status = sock::OpenTcp(&handle);
  if (status != 0) return status;
  status = sock::StartConnect(handle, address, static_cast<std::uint16_t>(c->port));
  // Would-block means the connect is under way: the socket is kept, and the caller must wait for
  // it to finish, as StackConnectAll does.
  if (status != 0 && status != StackErrWouldBlock) {
    sock::Close(handle);
    return status;
  }
  c->socket = handle;
  return status;
}

std::int32_t StackCloseConnection(StackConnection* c) {
  if (c->socket != SocketInvalid) {
    sock::Close(c->socket);
    c->socket = SocketInvalid;
  }
  return 0;
}

std::int32_t StackConnectAll(std::vector<StackConnection*>& connections) {
  std::vector<StackConnection*> connecting;
  std::int32_t connected = 0;
  // All connects start before the first wait, so they run side by side. The count of successes is
  // returned; each connection's own result is in lastError.
  for (StackConnection* c : connections) {
    c->lastError = StackOpenConnection(c);
    if (c->lastError == StackErrWouldBlock) connecting.push_back(c);
    if (c->lastError == 0) ++connected;
  }
  // No deadline of our own here: the system's TCP connect time-out ends every
  // connect that never completes.
  while (!connecting.empty()) {
    // One wait covers the first 63 at most. Of 70 connecting, the last 7 move up as earlier ones
    // finish.
    const int n = std::min<int>(static_cast<int>(connecting.size()), sock::kMaxWaitItems);
    sock::WaitItem items[sock::kMaxWaitItems];
    for (int i = 0; i < n; ++i) items[i] = {connecting[i]->socket, sock::kWritable, 0};
    const std::int32_t ready = sock::Wait(items, n, StackDeadline::kTickMilliseconds);
    if (ready < 0) return ready;
    std::vector<StackConnection*> still;
    for (int i = 0; i < static_cast<int>(connecting.size()); ++i) {
      StackConnection* c = connecting[i];
      if (i >= n || items[i].got == 0) {
        still.push_back(c);
        continue;
      }
      // Writable says only that the connect has ended; the pending error tells whether it worked.
      // A failed one keeps its socket until StackCloseConnection.
      c->lastError = sock::PendingError(c->socket);
      if (c->lastError == 0 && (items[i].got & sock::kFailed)) c->lastError = StackErrConnectionRefused;
      if (c->lastError == 0) ++connected;
    }
    connecting.swap(still);
  }
  return connected;
}

std::int32_t StackRecvAtLeast(StackConnection* c, std::uint8_t* buffer, std::int32_t minimum, std::int32_t maximum,
                              const StackDeadline& deadline) {
  if (c->broken != 0) return c->broken;
  if (maximum < 1) return 0;
  std::int32_t got = 0;
  for (;;) {
    // Receiving comes before the deadline check, so data that has already arrived is still read
    // when the time is up. The deadline ends the call with fewer bytes than the minimum, possibly
    // none.
    const std::int32_t r = sock::Recv(c->socket, buffer + got, maximum - got);
    if (r > 0) {
      got += r;
      if (got >= minimum || got == maximum) return got;
      continue;
    }
    if (r == 0) return Break(c, StackErrConnectionLost);
    if (r != StackErrWouldBlock) return Break(c, r);
    if (deadline.Expired()) return got;
    sock::WaitItem item{c->socket, sock::kReadable, 0};
    const std::int32_t ready = sock::Wait(&item, 1, deadline.NextSliceMs());
    if (ready < 0) return ready;
  }
}

std::int32_t StackRecv(StackConnection* c, void* buffer, std::int32_t length, const StackTimeout& timeout) {
  if (length < 1) return 0;
  return StackRecvAtLeast(c, static_cast<std::uint8_t*>(buffer), length, length, StackDeadline(timeout));
}

std::int32_t StackFillRing(StackConnection* c, std::int32_t need, const StackDeadline& deadline) {
  if (need > c->ringCapacity) return StackErrInternal;
  // Bytes already here are served even on a broken connection, so this test precedes the next.
  if (c->buffered >= need) return 0;
  if (c->broken != 0) return c->broken;
  if (c->buffered == 0) c->readPos = 0;
  // Despite its name the buffer does not wrap: the needed bytes must lie in one run from readPos.
  // With a capacity of 4096, readPos 4000, 50 buffered and 200 needed, the 50 move to the front
  // and the missing 150 are read in after them.
  if (c->readPos + need > c->ringCapacity) {
    std::memmove(c->ring, c->ring + c->readPos, static_cast<std::size_t>(c->buffered));
    c->readPos = 0;
  }
  const std::int32_t end = c->readPos + c->buffered;
  const std::int32_t got = StackRecvAtLeast(c, c->ring + end, need - c->buffered, c->ringCapacity - end, deadline);
  if (got < 0) return got;
  c->buffered += got;
  // After a time-out the partial bytes stay buffered, and the next call reads only the rest.
  return c->buffered >= need ? 0 : StackErrTimeout;
}

// Moves one connection to either end and keeps the others in order: position 2 of A B C D gives C
// A B D or A B D C.
void StackRotateConnection(std::vector<StackConnection*>& connections, std::size_t position, bool toFront) {
  if (position >= connections.size()) return;
  auto it = connections.begin() + static_cast<std::ptrdiff_t>(position);
  if (toFront) {
    std::rotate(connections.begin(), it, it + 1);
  } else {
    std::rotate(it, it + 1, connections.end());
  }
}

StackConnection* StackWaitReadable(std::vector<StackConnection*>& connections, const StackDeadline& deadline,
                                   std::int32_t* error) {
  *error = 0;
  for (;;) {
    for (StackConnection* c : connections) {
      // Bytes already in the ring no longer make the socket readable, so waiting first could stall
      // on data in hand.
      if (c->buffered > 0 || c->broken != 0) return c;  // a broken one reports itself
    }
    const int n = std::min<int>(static_cast<int>(connections.size()), sock::kMaxWaitItems);
    sock::WaitItem items[sock::kMaxWaitItems];
    for (int i = 0; i < n; ++i) items[i] = {connections[i]->socket, sock::kReadable, 0};
    const std::int32_t ready = sock::Wait(items, n, deadline.NextSliceMs());
    if (ready < 0 && ready != StackErrWouldBlock) {
      *error = ready;
      return nullptr;
    }
    for (int i = 0; i < n && ready > 0; ++i) {
      if (items[i].got == 0) continue;
      StackConnection* c = connections[i];
      // A ready connection goes to the front and is favoured next time, but not for ever: from 10,
      // nine wins keep it in front and the tenth sends it to the back. A counter reset to 0 sends
      // it to the back at once.
      if (--c->fairness > 0) {
        StackRotateConnection(connections, static_cast<std::size_t>(i), true);
      } else {
        c->fairness = 10;
        StackRotateConnection(connections, static_cast<std::size_t>(i), false);
      }
      return c;
    }
    // Sockets beyond one wait's reach get the front next time.
    if (static_cast<int>(connections.size()) > n) {
      std::rotate(connections.begin(), connections.begin() + n, connections.end());
    }
    if (deadline.Expired()) {
      *error = StackErrTimeout;
      return nullptr;
    }
  }
}

// Returns the bytes sent, with the reason for an early stop in lastError. Only a connection lost
// before any byte went out gives a negative result; other hard errors return the count, even 0.
std::int32_t StackSendBytes(StackConnection* c, const std::uint8_t* bytes, std::int32_t length) {
  std::int32_t sent = 0;
  c->lastError = 0;
  while (sent < length) {
    const std::int32_t r = sock::Send(c->socket, bytes + sent, length - sent);
    if (r > 0) {
      sent += r;
      continue;
    }
    // Would-block ends the attempt; the caller waits for writability
    // instead of spinning here.
    if (r == StackErrWouldBlock || r == 0) {
      c->lastError = StackErrWouldBlock;
      break;
    }
    c->lastError = r;
    if (r == StackErrConnectionLost) {
      Break(c, r);
      return sent > 0 ? sent : r;
    }
    break;
  }
  return sent;
}

std::int32_t StackSendConnection(StackConnection* c) {
  if (c->broken != 0) return c->broken;
  if (c->sendUsed == 0) return 0;
  const std::int32_t before = c->sendUsed;
  const std::int32_t r = SendWhatFits(c);
  if (r == 0) return 0;
  // Nothing sent at all (a full socket included) is the error itself.
  return c->sendUsed < before ? StackErrPartlySent : r;
}

std::int32_t StackSendPending(std::vector<StackConnection*>& connections, const StackDeadline& deadline) {
  std::int32_t result = 0;
  std::vector<StackConnection*> failed;  // rare: allocates only on a send failure
  auto hasFailed = [&](StackConnection* c) { return std::find(failed.begin(), failed.end(), c) != failed.end(); };
  bool firstPass = true;  // try at once; wait for writability only when the socket is full
  for (;;) {
    StackConnection* pending[sock::kMaxWaitItems];
    int n = 0;
    for (StackConnection* c : connections) {
      // Connections past the first 63 get their turn once earlier ones have emptied or failed.
      if (n < sock::kMaxWaitItems && c->sendUsed > 0 && c->broken == 0 && !hasFailed(c)) pending[n++] = c;
    }
    if (n == 0) return result;
    sock::WaitItem items[sock::kMaxWaitItems];
    for (int i = 0; i < n; ++i) {
      // On the first pass got is preset, so each socket is tried without a wait.
      items[i] = {pending[i]->socket, sock::kWritable, firstPass ? sock::kWritable : std::uint8_t{0}};
      pending[i]->lastError = StackErrNotSent;
    }
    if (!firstPass) {
      const std::int32_t ready = sock::Wait(items, n, deadline.NextSliceMs());
      if (ready < 0 && ready != StackErrWouldBlock) return ready;
    }
    firstPass = false;
    for (int i = 0; i < n; ++i) {
      if (items[i].got == 0) continue;
      StackConnection* c = pending[i];
      const std::int32_t r = SendWhatFits(c);
      if (r == 0) {
        c->lastError = 0;
      } else if (r == StackErrWouldBlock) {
        c->lastError = StackErrPartlySent;
      } else if (r == StackErrConnectionLost) {
        // One lost connection ends the whole call; the others keep their unsent bytes.
        return r;
      } else {
        // Other errors stop just this connection while the rest go on. The result then points the
        // caller to each lastError, unless a time-out or a lost connection ends the call first.
        c->lastError = r;
        failed.push_back(c);
        result = StackErrCheckEachNode;
      }
    }
    if (deadline.Expired()) {
      for (int i = 0; i < n; ++i) {
        if (pending[i]->sendUsed > 0 && !hasFailed(pending[i])) return StackErrTimeout;
      }
    }
  }
}
