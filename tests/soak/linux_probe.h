// What a Linux process holds, read from /proc: resident size, open descriptors,
// sockets among them and TCP connections to one peer.
#pragma once

#include <cstdint>
#include <string>

namespace soak {

// Resident set in KiB (statm).
std::int64_t ResidentKiB();
// Entries of /proc/self/fd (the descriptor that reads the folder left out).
std::int64_t OpenDescriptors();
// Those of them that are sockets.
std::int64_t OpenSockets();
// Connections of this network namespace to address:port that a local socket still
// holds open (ESTABLISHED or CLOSE_WAIT), from /proc/net/tcp.
std::int64_t OpenConnectionsTo(const std::string& address, std::uint16_t port);

}  // namespace soak
