// The few socket calls the emulator and its raw test client need, over POSIX
// sockets or Winsock (emu_socket_posix.cpp / emu_socket_win32.cpp). Every
// socket handed out is non-blocking; callers wait with WaitReadable /
// WaitWritable and a bounded tick, never in a blocking call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace emu::net {

using Handle = std::intptr_t;
constexpr Handle kInvalidHandle = -1;

// Keeps the platform's socket library started while alive (Winsock); a no-op
// elsewhere. Every owner of sockets holds one.
class Library {
 public:
  Library();
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
};

class Socket {
 public:
  Socket() = default;
  explicit Socket(Handle h) : handle_(h) {}
  ~Socket() { Close(); }
  Socket(Socket&& other) noexcept : handle_(other.handle_) { other.handle_ = kInvalidHandle; }
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  bool Valid() const { return handle_ != kInvalidHandle; }
  Handle Get() const { return handle_; }
  void Close();

 private:
  Handle handle_ = kInvalidHandle;
};

enum class WaitResult { kReady, kTimeout, kError };

struct ListenResult {
  Socket socket;
  bool addressInUse = false;
  std::string error;  // empty on success
};

// A listening TCP socket on an IPv4 address text (port 0: any free port).
ListenResult Listen(const std::string& address, std::uint16_t port);
std::uint16_t LocalPort(const Socket& s);
// The next pending connection (invalid when none is pending).
Socket Accept(const Socket& listener);
// Connects within timeoutMs; an invalid socket and a reason on failure.
Socket Connect(const std::string& address, std::uint16_t port, int timeoutMs, std::string& error);

WaitResult WaitReadable(const Socket& s, int timeoutMs);
WaitResult WaitWritable(const Socket& s, int timeoutMs);

// > 0: bytes moved; 0: would block; -1: the peer closed or the socket failed.
long Recv(const Socket& s, void* buffer, std::size_t length);
long Send(const Socket& s, const void* data, std::size_t length);

// Ends both directions so that a thread waiting on the socket wakes up.
void Shutdown(const Socket& s);

}  // namespace emu::net
