/*
 * Implements the emulator's socket layer on POSIX calls. Listen, Accept and Connect create
 * descriptors, make them non-blocking and hand them out inside a Socket, which closes them when it
 * is destroyed. Callers then alternate WaitReadable or WaitWritable, both built on poll, with Recv
 * and Send, which return at once. Failures come back as invalid sockets, error texts or -1, not as
 * exceptions of this layer.
 */
#include "tests/emulator/emu_socket.h"
#include "tests/emulator/emu_resolve.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace emu::net {

namespace {

int Fd(const Socket& s) { return static_cast<int>(s.Get()); }

void MakeNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

void SetNoDelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

WaitResult Wait(const Socket& s, short events, int timeoutMs) {
  pollfd p{Fd(s), events, 0};
  int n;
  // A signal can interrupt poll without anything being wrong with the socket, so the wait starts
  // again instead of reporting an error.
  do {
    n = poll(&p, 1, timeoutMs);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return WaitResult::kError;
  if (n == 0) return WaitResult::kTimeout;
  // A hang-up or error is "ready": the following call reports it.
  return WaitResult::kReady;
}

}  // namespace

Library::Library() = default;
Library::~Library() = default;

// The handle held so far is closed first, and the source is emptied so that exactly one Socket
// closes the descriptor. Without the self-check, a self-move would close the handle it means to
// keep.
Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    other.handle_ = kInvalidHandle;
  }
  return *this;
}

void Socket::Close() {
  if (Valid()) ::close(static_cast<int>(handle_));
  // Resetting the handle makes a second Close, or the destructor after it, do nothing; a
  // descriptor number may be reused by then.
  handle_ = kInvalidHandle;
}

ListenResult Listen(const std::string& address, std::uint16_t port) {
  ListenResult r;
  sockaddr_in sa;
  if (!ToSockAddr(address, port, sa)) {
    r.error = "not an IPv4 address: " + address;
    return r;
  }
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) {
    r.error = std::strerror(errno);
    return r;
  }
  // From here the Socket owns the descriptor, so each early return below closes it.
  Socket s(fd);
  // Lets a fresh emulator take an address whose last connections still sit
  // in TIME_WAIT; on this platform it never lets two listeners share one.
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 16) != 0) {
    r.addressInUse = (errno == EADDRINUSE);
    r.error = std::strerror(errno);
    return r;
  }
  MakeNonBlocking(fd);
  r.socket = std::move(s);
  return r;
}

std::uint16_t LocalPort(const Socket& s) {
  sockaddr_in sa;
  socklen_t len = sizeof sa;
  // This is how the port chosen by the system becomes known after listening on port 0; 0 means the
  // query failed.
  if (getsockname(Fd(s), reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
  return ntohs(sa.sin_port);
}

Socket Accept(const Socket& listener) {
  int fd = ::accept(Fd(listener), nullptr, nullptr);
  if (fd < 0) return Socket();
  MakeNonBlocking(fd);
  SetNoDelay(fd);
  return Socket(fd);
}

Socket Connect(const std::string& address, std::uint16_t port, int timeoutMs, std::string& error) {
  sockaddr_in sa;
  if (!Resolve(address, port, sa)) {
    error = "no IPv4 address for " + address;
    return Socket();
  }
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) {
    error = std::strerror(errno);
    return Socket();
  }
  Socket s(fd);
  MakeNonBlocking(fd);
  SetNoDelay(fd);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    // On a non-blocking socket EINPROGRESS means the connection is still being set up; other codes
    // are final.
    if (errno != EINPROGRESS) {
      error = std::strerror(errno);
      return Socket();
    }
    if (Wait(s, POLLOUT, timeoutMs) != WaitResult::kReady) {
      error = "connect timed out";
      return Socket();
    }
    // The socket becomes ready on a failed connect too, so only SO_ERROR tells success from, say,
    // a refused connection.
    int soError = 0;
    socklen_t len = sizeof soError;
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
    if (soError != 0) {
      error = std::strerror(soError);
      return Socket();
    }
  }
  return s;
}

WaitResult WaitReadable(const Socket& s, int timeoutMs) { return Wait(s, POLLIN, timeoutMs); }
WaitResult WaitWritable(const Socket& s, int timeoutMs) { return Wait(s, POLLOUT, timeoutMs); }

long Recv(const Socket& s, void* buffer, std::size_t length) {
  ssize_t n = ::recv(Fd(s), buffer, length, 0);
  if (n > 0) return static_cast<long>(n);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  // A recv of 0 bytes is the peer's orderly close. It joins the failures here because 0 already
  // means "would block" to the caller.
  return -1;
}

long Send(const Socket& s, const void* data, std::size_t length) {
  // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE, which
  // by default ends the process.
  ssize_t n = ::send(Fd(s), data, length, MSG_NOSIGNAL);
  if (n >= 0) return static_cast<long>(n);
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  return -1;
}

void Shutdown(const Socket& s) {
  // The descriptor stays open and owned by its Socket, so its number cannot be reused while
  // another thread still waits on it.
  if (s.Valid()) ::shutdown(Fd(s), SHUT_RDWR);
}

}  // namespace emu::net
