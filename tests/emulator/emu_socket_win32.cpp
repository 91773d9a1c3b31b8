/*
 * Implements the same socket layer on Winsock. A Library object has to be alive before any other
 * call here, since Winsock refuses socket calls until it is started. Sockets are created, made
 * non-blocking and wrapped in a Socket that owns them; waiting goes through select, and Recv and
 * Send never block. Error codes come from WSAGetLastError instead of errno and are reported as
 * numbers.
 */
#include "tests/emulator/emu_socket.h"
#include "tests/emulator/emu_resolve.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace emu::net {

namespace {

SOCKET Sock(const Socket& s) { return static_cast<SOCKET>(s.Get()); }
Handle ToHandle(SOCKET s) { return s == INVALID_SOCKET ? kInvalidHandle : static_cast<Handle>(s); }

void MakeNonBlocking(SOCKET s) {
  u_long on = 1;
  ioctlsocket(s, FIONBIO, &on);
}

void SetNoDelay(SOCKET s) {
  BOOL one = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
}

std::string ErrorText(int code) { return "socket error " + std::to_string(code); }

// select() with one socket: read set, or write set plus the exception set
// (where Winsock reports a failed non-blocking connect).
WaitResult Wait(const Socket& s, bool forWrite, int timeoutMs) {
  fd_set set, except;
  FD_ZERO(&set);
  FD_ZERO(&except);
  FD_SET(Sock(s), &set);
  // The exception set is watched for reads as well, so either kind of wait can end on it; the call
  // that follows has to find out what happened.
  FD_SET(Sock(s), &except);
  // Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 us.
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  // Winsock ignores the first argument, which on POSIX systems would be the highest descriptor
  // plus one.
  int n = forWrite ? select(0, nullptr, &set, &except, &tv) : select(0, &set, nullptr, &except, &tv);
  if (n == SOCKET_ERROR) return WaitResult::kError;
  if (n == 0) return WaitResult::kTimeout;
  return WaitResult::kReady;
}

}  // namespace

// Winsock counts startups per process, so several Library objects can coexist; the sockets stay
// usable until the last one has called WSACleanup.
Library::Library() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
}

Library::~Library() { WSACleanup(); }

// Ownership moves with the handle: the old socket is closed and the source is left invalid, so its
// destructor closes nothing. The self-check keeps a self-move from closing the live socket.
Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    other.handle_ = kInvalidHandle;
  }
  return *this;
}

void Socket::Close() {
  if (Valid()) closesocket(static_cast<SOCKET>(handle_));
  handle_ = kInvalidHandle;
}

ListenResult Listen(const std::string& address, std::uint16_t port) {
  ListenResult r;
  sockaddr_in sa;
  if (!ToSockAddr(address, port, sa)) {
    r.error = "not an IPv4 address: " + address;
    return r;
  }
  SOCKET raw = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (raw == INVALID_SOCKET) {
    r.error = ErrorText(WSAGetLastError());
    return r;
  }
  // Ownership starts here, so a failed bind or listen closes the socket on return.
  Socket s(ToHandle(raw));
  // No SO_REUSEADDR here: on Winsock it would let a second listener steal
  // the address instead of failing with "address in use".
  if (::bind(raw, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(raw, 16) != 0) {
    // Read once and kept, because a later socket call may overwrite the thread's last error.
    int code = WSAGetLastError();
    r.addressInUse = (code == WSAEADDRINUSE);
    r.error = ErrorText(code);
    return r;
  }
  MakeNonBlocking(raw);
  r.socket = std::move(s);
  return r;
}

std::uint16_t LocalPort(const Socket& s) {
  sockaddr_in sa;
  int len = sizeof sa;
  if (getsockname(Sock(s), reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
  return ntohs(sa.sin_port);
}

Socket Accept(const Socket& listener) {
  SOCKET raw = ::accept(Sock(listener), nullptr, nullptr);
  // No pending connection and a failed accept look the same to the caller: an invalid Socket.
  if (raw == INVALID_SOCKET) return Socket();
  MakeNonBlocking(raw);
  SetNoDelay(raw);
  return Socket(ToHandle(raw));
}

Socket Connect(const std::string& address, std::uint16_t port, int timeoutMs, std::string& error) {
  sockaddr_in sa;
  if (!Resolve(address, port, sa)) {
    error = "no IPv4 address for " + address;
    return Socket();
  }
  SOCKET raw = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (raw == INVALID_SOCKET) {
    error = ErrorText(WSAGetLastError());
    return Socket();
  }
  Socket s(ToHandle(raw));
  MakeNonBlocking(raw);
  SetNoDelay(raw);
  if (::connect(raw, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    int code = WSAGetLastError();
    // Winsock reports a non-blocking connect under way as WSAEWOULDBLOCK, where POSIX uses
    // EINPROGRESS.
    if (code != WSAEWOULDBLOCK) {
      error = ErrorText(code);
      return Socket();
    }
    // Waiting for write also watches the exception set, so a refused connection ends the wait
    // early instead of using up timeoutMs.
    if (Wait(s, true, timeoutMs) != WaitResult::kReady) {
      error = "connect timed out";
      return Socket();
    }
    // Ready covers both outcomes; a pending error of 0 means the connection stands.
    int soError = 0;
    int len = sizeof soError;
    getsockopt(raw, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &len);
    if (soError != 0) {
      error = ErrorText(soError);
      return Socket();
    }
  }
  return s;
}

WaitResult WaitReadable(const Socket& s, int timeoutMs) { return Wait(s, false, timeoutMs); }
WaitResult WaitWritable(const Socket& s, int timeoutMs) { return Wait(s, true, timeoutMs); }

long Recv(const Socket& s, void* buffer, std::size_t length) {
  int n = ::recv(Sock(s), static_cast<char*>(buffer), static_cast<int>(length), 0);
  if (n > 0) return n;
  // Only "would block" maps to 0. A result of 0 from recv means the peer closed, and it falls
  // through to -1 with the real errors.
  if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) return 0;
  return -1;
}

long Send(const Socket& s, const void* data, std::size_t length) {
  int n = ::send(Sock(s), static_cast<const char*>(data), static_cast<int>(length), 0);
  if (n >= 0) return n;
  if (WSAGetLastError() == WSAEWOULDBLOCK) return 0;
  return -1;
}

void Shutdown(const Socket& s) {
  // Stops traffic both ways but leaves the handle to its Socket, which still has to close it.
  if (s.Valid()) ::shutdown(Sock(s), SD_BOTH);
}

}  // namespace emu::net
