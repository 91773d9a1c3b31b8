// Host name resolution: the same resolver call on both socket layers.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include "access/socket.h"
#include "access/stack_errors.h"

namespace sock {

// Only the first IPv4 address counts: the mainframes speak IPv4 alone.
std::int32_t ResolveIPv4(const char* host, std::uint32_t* address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &result) != 0 || result == nullptr) return StackErrInvalidAddress;
  std::int32_t status = StackErrInvalidAddress;
  for (const addrinfo* it = result; it != nullptr; it = it->ai_next) {
    if (it->ai_family == AF_INET && it->ai_addr != nullptr) {
      *address = reinterpret_cast<const sockaddr_in*>(it->ai_addr)->sin_addr.s_addr;
      status = 0;
      break;
    }
  }
  freeaddrinfo(result);
  return status;
}

}  // namespace sock
