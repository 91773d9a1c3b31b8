// The small socket layer under the transport: TCP client sockets, waits and
// error numbers, with one implementation per platform (socket_posix.cpp,
// socket_win32.cpp). Results are StackErrorCode values, never raw errno or
// Winsock numbers, so that nothing above this layer depends on the platform.
#pragma once

#include <cstdint>

using SocketHandle = std::intptr_t;
constexpr SocketHandle SocketInvalid = -1;

namespace sock {

// Readiness bits of SocketWaitItem::want and ::got.
constexpr std::uint8_t kReadable = 0x01;
constexpr std::uint8_t kWritable = 0x02;
constexpr std::uint8_t kFailed = 0x04;  // error or hang-up reported by the wait

struct WaitItem {
  SocketHandle handle;
  std::uint8_t want;
  std::uint8_t got;
};

// Most sockets one Wait may watch (the Windows select set holds 64).
constexpr int kMaxWaitItems = 63;

std::int32_t Startup();  // 0, or StackErrNoSocketSupport
void Cleanup();

// The platform's last error number, in Windows Sockets numbering (errno is
// translated on POSIX), so StackMapSocketError serves both builds.
int LastError();

// First IPv4 address of a host name or address text, network byte order.
std::int32_t ResolveIPv4(const char* host, std::uint32_t* address);

// A TCP socket with TCP_NODELAY, bound to 0.0.0.0 port 0, non-blocking.
std::int32_t OpenTcp(SocketHandle* out);
// 0 connected, StackErrWouldBlock in progress, or the mapped error.
std::int32_t StartConnect(SocketHandle handle, std::uint32_t address, std::uint16_t port);
// The socket's pending error (SO_ERROR), mapped; 0 when none.
std::int32_t PendingError(SocketHandle handle);

// Bytes sent (0 or more), StackErrWouldBlock, or the mapped error. Never raises
// a signal for a connection the peer has closed.
std::int32_t Send(SocketHandle handle, const void* bytes, std::int32_t length);
// Bytes received (above 0), 0 when the peer has closed, StackErrWouldBlock,
// or the mapped error.
std::int32_t Recv(SocketHandle handle, void* buffer, std::int32_t length);
void Close(SocketHandle handle);

// Waits at most `milliseconds` (0: just look) for any item's wanted
// readiness. Result: number of items with `got` set, 0 on time-out, or the
// mapped error of the wait itself. At most kMaxWaitItems items.
std::int32_t Wait(WaitItem* items, int count, int milliseconds);

}  // namespace sock
