// Address resolution shared by the emulator's two socket layers.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#endif

#include <cstdint>
#include <string>

namespace emu::net {

// A numeric IPv4 address and port; false when the text is not one.
bool ToSockAddr(const std::string& address, std::uint16_t port, sockaddr_in& out);

// A numeric address, else the first IPv4 address the resolver gives.
bool Resolve(const std::string& host, std::uint16_t port, sockaddr_in& out);

}  // namespace emu::net
