// POSIX sockets behind the socket layer. errno values are translated into
// Windows Sockets numbers first, so both builds map errors through one table.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "access/socket.h"
#include "access/stack_connection.h"

namespace {

struct ErrnoRow {
  int errnoValue;
  int socketError;  // Windows Sockets numbering
};

// EINPROGRESS pairs with would-block: both mean "not yet" to the caller.
// EPIPE is a send on a connection the peer has closed: a lost connection.
constexpr ErrnoRow kErrnoRows[] = {
    {0, 0},
    {ENOMEM, 8},          {EMFILE, 10024},        {ENFILE, 10024},          {ENOBUFS, 10055},
    {EACCES, 10013},      {EPERM, 10013},         {EFAULT, 10014},          {EINVAL, 10022},
    {EAGAIN, 10035},      {EWOULDBLOCK, 10035},   {EINPROGRESS, 10035},     {EALREADY, 10037},
    {ENOTSOCK, 10038},    {EBADF, 10038},         {ENOTCONN, 10057},        {ESHUTDOWN, 10058},
    {EPROTONOSUPPORT, 10043}, {EAFNOSUPPORT, 10047}, {EADDRINUSE, 10048},   {EADDRNOTAVAIL, 10049},
    {ENETDOWN, 10050},    {ENETUNREACH, 10051},   {ENETRESET, 10052},       {ECONNABORTED, 10053},
    {ECONNRESET, 10054},  {EPIPE, 10054},         {EISCONN, 10056},         {ETIMEDOUT, 10060},
    {ECONNREFUSED, 10061}, {EHOSTUNREACH, 10065}, {EHOSTDOWN, 10065},
};

// The first matching row wins, so a platform where EAGAIN and EWOULDBLOCK share one value just
// never reaches the second row. ECONNREFUSED, for example, gives 10061.
int ToSocketError(int errnoValue) {
  for (const auto& row : kErrnoRows) {
    if (row.errnoValue == errnoValue) return row.socketError;
  }
  return -1;  // no counterpart: maps to the unknown-network code
}

// Reads errno, so call it straight after the failing call, before anything else can change it.
std::int32_t MappedErrno() { return StackMapSocketError(ToSocketError(errno)); }

int Fd(SocketHandle handle) { return static_cast<int>(handle); }

}  // namespace

namespace sock {

std::int32_t Startup() { return 0; }
void Cleanup() {}

int LastError() { return ToSocketError(errno); }

std::int32_t OpenTcp(SocketHandle* out) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return MappedErrno();
  const int one = 1;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  // The current flags are read first so that O_NONBLOCK is added to them instead of replacing
  // them.
  const int flags = fcntl(fd, F_GETFL, 0);
  if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0 ||
      bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 || flags < 0 ||
      fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    // Taken before close, which may overwrite errno.
    const std::int32_t status = MappedErrno();
    ::close(fd);
    return status;
  }
  *out = fd;
  return 0;
}

std::int32_t StartConnect(SocketHandle handle, std::uint32_t address, std::uint16_t port) {
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_addr.s_addr = address;
  peer.sin_port = htons(port);
  if (connect(Fd(handle), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) return 0;
  // A non-blocking connect normally ends here with EINPROGRESS, which the table turns into 10035,
  // the would-block number.
  return MappedErrno();
}

std::int32_t PendingError(SocketHandle handle) {
  int error = 0;
  socklen_t length = sizeof error;
  // Reading SO_ERROR also clears it, so a second call no longer sees the same error. errno matters
  // only when getsockopt itself fails; the connection's own error arrives in the variable.
  if (getsockopt(Fd(handle), SOL_SOCKET, SO_ERROR, &error, &length) != 0) return MappedErrno();
  return StackMapSocketError(ToSocketError(error));
}

std::int32_t Send(SocketHandle handle, const void* bytes, std::int32_t length) {
  for (;;) {
    // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE, which
    // ends the process by default.
    const ssize_t sent = ::send(Fd(handle), bytes, static_cast<size_t>(length), MSG_NOSIGNAL);
    if (sent >= 0) return static_cast<std::int32_t>(sent);
    // An interrupted call has moved no bytes, so it is simply repeated; EINTR has no row in the
    // table.
    if (errno != EINTR) return MappedErrno();
  }
}

std::int32_t Recv(SocketHandle handle, void* buffer, std::int32_t length) {
  for (;;) {
    const ssize_t got = ::recv(Fd(handle), buffer, static_cast<size_t>(length), 0);
    // Zero passes through as the peer's orderly close, so callers must ask for at least one byte
    // to keep it unambiguous.
    if (got >= 0) return static_cast<std::int32_t>(got);
    if (errno != EINTR) return MappedErrno();
  }
}

void Close(SocketHandle handle) {
  if (handle != SocketInvalid) ::close(Fd(handle));
}

std::int32_t Wait(WaitItem* items, int count, int milliseconds) {
  if (count < 0 || count > kMaxWaitItems) return StackErrInvalidCall;
  pollfd fds[kMaxWaitItems];
  for (int i = 0; i < count; ++i) {
    fds[i].fd = Fd(items[i].handle);
    fds[i].events = static_cast<short>(((items[i].want & kReadable) ? POLLIN : 0) |
                                       ((items[i].want & kWritable) ? POLLOUT : 0));
    fds[i].revents = 0;
    items[i].got = 0;
  }
  // poll treats a negative time-out as endless, so it becomes 0, a mere look.
  const int ready = poll(fds, static_cast<nfds_t>(count), milliseconds < 0 ? 0 : milliseconds);
  // A signal during the wait counts as a time-out; got is already 0 in each item, so a caller that
  // loops simply waits again.
  if (ready < 0) return errno == EINTR ? 0 : MappedErrno();
  int marked = 0;
  for (int i = 0; i < count; ++i) {
    const short r = fds[i].revents;
    // poll reports these three without being asked, so they are tested apart from the wanted bits.
    const bool failed = (r & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    // A hang-up or error wakes a reader and a writer alike: the next recv or
    // send then reports what happened.
    std::uint8_t got = 0;
    if ((items[i].want & kReadable) && ((r & POLLIN) || failed)) got |= kReadable;
    if ((items[i].want & kWritable) && ((r & POLLOUT) || failed)) got |= kWritable;
    if (failed) got |= kFailed;
    items[i].got = got;
    // Counts items, not bits: one that is both readable and writable adds 1.
    if (got != 0) ++marked;
  }
  return marked;
}

}  // namespace sock
