// Windows Sockets 2 behind the socket layer.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "access/socket.h"
#include "access/stack_connection.h"

namespace {

SOCKET Sock(SocketHandle handle) { return static_cast<SOCKET>(handle); }

std::int32_t MappedLastError() { return StackMapSocketError(WSAGetLastError()); }

}  // namespace

namespace sock {

std::int32_t Startup() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 0), &data) != 0) return StackErrNoSocketSupport;
  // WSAStartup can succeed while offering a version other than the one asked for, and 2.0 is
  // insisted on here. That success still has to be paired with WSACleanup before giving up.
  if (LOBYTE(data.wVersion) != 2 || HIBYTE(data.wVersion) != 0) {
    WSACleanup();
    return StackErrNoSocketSupport;
  }
  return 0;
}

void Cleanup() { WSACleanup(); }

int LastError() { return WSAGetLastError(); }

std::int32_t OpenTcp(SocketHandle* out) {
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return MappedLastError();
  const BOOL one = TRUE;
  u_long nonBlocking = 1;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one) != 0 ||
      bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
      ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
    // Taken before closesocket, which may replace the thread's last error.
    const std::int32_t status = MappedLastError();
    closesocket(s);
    return status;
  }
  *out = static_cast<SocketHandle>(s);
  return 0;
}

std::int32_t StartConnect(SocketHandle handle, std::uint32_t address, std::uint16_t port) {
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_addr.s_addr = address;
  peer.sin_port = htons(port);
  if (connect(Sock(handle), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) return 0;
  // A connect in progress is reported as WSAEWOULDBLOCK here, where POSIX says EINPROGRESS.
  return MappedLastError();
}

std::int32_t PendingError(SocketHandle handle) {
  int error = 0;
  int length = sizeof error;
  if (getsockopt(Sock(handle), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) {
    return MappedLastError();
  }
  // SO_ERROR already holds a Windows Sockets number, so it needs no translation before the
  // mapping.
  return StackMapSocketError(error);
}

std::int32_t Send(SocketHandle handle, const void* bytes, std::int32_t length) {
  const int sent = ::send(Sock(handle), static_cast<const char*>(bytes), length, 0);
  return sent == SOCKET_ERROR ? MappedLastError() : sent;
}

std::int32_t Recv(SocketHandle handle, void* buffer, std::int32_t length) {
  const int got = ::recv(Sock(handle), static_cast<char*>(buffer), length, 0);
  return got == SOCKET_ERROR ? MappedLastError() : got;
}

void Close(SocketHandle handle) {
  if (handle != SocketInvalid) closesocket(Sock(handle));
}

std::int32_t Wait(WaitItem* items, int count, int milliseconds) {
  // A set holds 64 sockets by default and FD_SET silently drops what does not fit, so the count is
  // checked first.
  if (count < 0 || count > kMaxWaitItems) return StackErrInvalidCall;
  fd_set readSet, writeSet, exceptSet;
  FD_ZERO(&readSet);
  FD_ZERO(&writeSet);
  FD_ZERO(&exceptSet);
  for (int i = 0; i < count; ++i) {
    items[i].got = 0;
    if (items[i].want & kReadable) FD_SET(Sock(items[i].handle), &readSet);
    if (items[i].want & kWritable) {
      FD_SET(Sock(items[i].handle), &writeSet);
      FD_SET(Sock(items[i].handle), &exceptSet);  // a failed connect shows here
    }
  }
  // select fails when all its sets are empty instead of waiting, so an empty list sleeps for the
  // time-out.
  if (count == 0) {
    Sleep(static_cast<DWORD>(milliseconds < 0 ? 0 : milliseconds));
    return 0;
  }
  timeval tv;
  // 1500 ms becomes 1 second and 500000 microseconds.
  tv.tv_sec = milliseconds / 1000;
  tv.tv_usec = (milliseconds % 1000) * 1000;
  // Windows ignores the first argument. On return each set holds just the sockets that are ready,
  // hence the FD_ISSET tests below.
  const int ready = select(0, &readSet, &writeSet, &exceptSet, &tv);
  if (ready == SOCKET_ERROR) return MappedLastError();
  int marked = 0;
  for (int i = 0; i < count; ++i) {
    const SOCKET s = Sock(items[i].handle);
    std::uint8_t got = 0;
    if ((items[i].want & kReadable) && FD_ISSET(s, &readSet)) got |= kReadable;
    if ((items[i].want & kWritable) && FD_ISSET(s, &writeSet)) got |= kWritable;
    // A failed connect counts as writable too, so a caller waiting for that bit is woken and can
    // ask PendingError for the cause.
    if ((items[i].want & kWritable) && FD_ISSET(s, &exceptSet)) got |= kFailed | kWritable;
    items[i].got = got;
    // An item counts once however many of its bits are set.
    if (got != 0) ++marked;
  }
  return marked;
}

}  // namespace sock
