// A scripted loopback peer for the transport tests: listens on 127.0.0.1 at
// an ephemeral port, accepts one connection, reads and writes exact bytes.
// Every wait has a deadline; nothing here can hang a test.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "access/stack.h"

namespace transport_test {

using Bytes = std::vector<std::uint8_t>;

// Owns the listening socket for its whole life and at most one accepted connection at a time. A
// test drives it step by step from its own code: the driver connects, Accept picks the connection
// up, then Read and Write exchange raw bytes.
class RawPeer {
 public:
#ifdef _WIN32
  using Handle = SOCKET;
  static constexpr Handle kNone = INVALID_SOCKET;
#else
  using Handle = int;
  static constexpr Handle kNone = -1;
#endif

  RawPeer() {
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // The zeroed address leaves the port at 0, which lets the system choose a free one;
    // getsockname below reads back which.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // The backlog lets a driver's connect complete before Accept is called, so one thread can open
    // the session first and accept afterwards.
    listen(listener_, 8);
    socklen_t length = sizeof addr;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length);
    port_ = ntohs(addr.sin_port);
  }
  ~RawPeer() {
    CloseConnection();
    CloseHandle(listener_);
  }
  // A copy would close the same handles a second time.
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  int Port() const { return port_; }
  // "127.0.0.1 <port> <slot>"
  std::string Resource(int slot) const {
    return "127.0.0.1 " + std::to_string(port_) + " " + std::to_string(slot);
  }

  bool Accept(int milliseconds = 2000) {
    if (!WaitFor(listener_, true, milliseconds)) return false;
    // This overwrites the stored handle, so call CloseConnection before accepting a reconnect.
    connection_ = accept(listener_, nullptr, nullptr);
    return connection_ != kNone;
  }

  // Exactly n bytes, or fewer when the deadline passes or the driver closes.
  Bytes Read(std::size_t n, int milliseconds = 2000) {
    Bytes out;
    // One deadline covers the whole read; each wait gets only the time that is left, so bytes
    // trickling in cannot extend it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (out.size() < n) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !WaitFor(connection_, true, static_cast<int>(left.count()))) break;
      char buffer[4096];
      // Never asks for more than is still wanted, so later bytes stay in the socket for the next
      // Read.
      const int want = static_cast<int>(std::min<std::size_t>(sizeof buffer, n - out.size()));
      const int got = static_cast<int>(recv(connection_, buffer, want, 0));
      if (got <= 0) break;
      out.insert(out.end(), buffer, buffer + got);
    }
    return out;
  }

  // True when nothing arrives within the time.
  bool Silent(int milliseconds) { return !WaitFor(connection_, true, milliseconds); }

  void Write(const Bytes& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      // send may take only part of the data, so the loop goes on from the first unsent byte.
      const int n = static_cast<int>(send(connection_, reinterpret_cast<const char*>(bytes.data() + sent),
                                          static_cast<int>(bytes.size() - sent), 0));
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  }

  void CloseConnection() {
    CloseHandle(connection_);
    // Resetting the handle makes a second close, such as the destructor's, do nothing.
    connection_ = kNone;
  }

 private:
  static void CloseHandle(Handle h) {
    if (h == kNone) return;
#ifdef _WIN32
    closesocket(h);
#else
    close(h);
#endif
  }

  static bool WaitFor(Handle h, bool read, int milliseconds) {
    // Without a connection the answer is false at once, so Read returns no bytes and Silent
    // returns true.
    if (h == kNone) return false;
#ifdef _WIN32
    fd_set set;
    FD_ZERO(&set);
    FD_SET(h, &set);
    timeval tv{milliseconds / 1000, (milliseconds % 1000) * 1000};
    // A time-out and an error both give false. A connection closed by the other side counts as
    // readable, and Read then ends on recv returning 0.
    return select(0, read ? &set : nullptr, read ? nullptr : &set, nullptr, &tv) > 0;
#else
    pollfd p{h, static_cast<short>(read ? POLLIN : POLLOUT), 0};
    return poll(&p, 1, milliseconds) > 0;
#endif
  }

  Handle listener_ = kNone;
  Handle connection_ = kNone;
  int port_ = 0;
};

// --- frame building -------------------------------------------------------------
inline void PutBE(Bytes& out, std::uint64_t value, int size) {
  // Highest byte first: the value 8 in size 2 gives 00 08. Bytes of the value above the given size
  // are dropped.
  for (int i = size - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline Bytes Frame(std::uint8_t slot, const Bytes& payload) {
  Bytes out{StackFrameMarker, slot};
  // The length counts the payload alone, without this four-byte header, and must fit in 16 bits.
  PutBE(out, payload.size(), 2);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// A reply preamble frame that is the n-th frame the driver receives.
inline Bytes ReplyPreamble(std::uint8_t slot, int frameNumber, std::uint32_t code, bool withArguments = true) {
  Bytes payload;
  // The tag is the frame's number, counted from 0, XORed with the mask. An argument frame uses up
  // a number too, so after a reply with arguments the next preamble is two further on.
  PutBE(payload, static_cast<std::uint16_t>(frameNumber ^ StackTagMask), 2);
  // This only announces an argument frame; the caller has to send that frame itself.
  PutBE(payload, withArguments ? 1 : 0, 2);
  PutBE(payload, code, 4);
  return Frame(slot, payload);
}

// Joined frames go out in a single Write, so the driver can find several replies waiting back to
// back.
inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Starts the socket library for one test.
class SocketLibrary {
 public:
  // Declare it before any member that uses sockets: members are built in order and destroyed in
  // reverse, so the library starts first and stops last.
  SocketLibrary() { StackStartup(); }
  ~SocketLibrary() { StackCleanup(); }
};

}  // namespace transport_test
