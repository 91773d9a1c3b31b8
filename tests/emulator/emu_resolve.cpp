/*
 * Turns a host text and a port into an IPv4 socket address, asking the system resolver only when
 * the text is not already a numeric address.
 */
#include "tests/emulator/emu_resolve.h"

#ifndef _WIN32
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#endif

#include <cstring>

namespace emu::net {

bool ToSockAddr(const std::string& address, std::uint16_t port, sockaddr_in& out) {
  std::memset(&out, 0, sizeof out);
  out.sin_family = AF_INET;
  out.sin_port = htons(port);
  return inet_pton(AF_INET, address.c_str(), &out.sin_addr) == 1;
}

bool Resolve(const std::string& host, std::uint16_t port, sockaddr_in& out) {
  if (ToSockAddr(host, port, out)) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || list == nullptr) return false;
  // The AF_INET hint guarantees a sockaddr_in here. It is copied before the list is freed, and the
  // port is filled in afterwards because no service was passed to the lookup.
  out = *reinterpret_cast<sockaddr_in*>(list->ai_addr);
  out.sin_port = htons(port);
  freeaddrinfo(list);
  return true;
}

}  // namespace emu::net
