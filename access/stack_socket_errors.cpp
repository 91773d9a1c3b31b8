// Socket error numbers (Windows Sockets numbering; the POSIX layer translates
// errno into it) to transport status codes, as one table.
#include <iterator>

#include "access/stack_connection.h"

namespace {

struct SocketErrorRow {
  int socketError;
  std::int32_t code;
};

constexpr SocketErrorRow kSocketErrors[] = {
    {0, 0},
    {8, StackErrOutOfResources},      // not enough memory
    {10024, StackErrOutOfResources},  // too many open sockets
    {10055, StackErrOutOfResources},  // no buffer space
    {10013, StackErrPermissionDenied},
    {10014, StackErrInvalidBuffer},
    {10022, StackErrInvalidCall},
    {10035, StackErrWouldBlock},
    {10037, StackErrAlreadyInProgress},
    {10038, StackErrInvalidSocket},
    {10057, StackErrInvalidSocket},
    {10058, StackErrInvalidSocket},
    {10043, StackErrTcpUnsupported},
    {10047, StackErrTcpUnsupported},
    {10048, StackErrAddressInUse},
    {10049, StackErrAddressUnavailable},
    {10050, StackErrNetworkDown},
    {10051, StackErrNetworkUnreachable},
    {10052, StackErrConnectionLost},
    {10053, StackErrConnectionLost},
    {10054, StackErrConnectionLost},
    {10056, StackErrAlreadyConnected},
    {10060, StackErrConnectTimedOut},
    {10061, StackErrConnectionRefused},
    {10065, StackErrHostUnreachable},
    {10093, StackErrNotStarted},
};

}  // namespace

std::int32_t StackMapSocketError(int socketError) {
  for (const auto& row : kSocketErrors) {
    if (row.socketError == socketError) return row.code;
  }
  return StackErrUnknownNetwork;
}

int StackLastSocketError() { return sock::LastError(); }
