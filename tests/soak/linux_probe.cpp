/*
 * Takes each reading afresh from /proc and keeps nothing between calls. The two descriptor counts
 * share one walk over /proc/self/fd and differ only in the test applied to each link target;
 * memory and connections come from text tables parsed by field position.
 */
#include "tests/soak/linux_probe.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace soak {
namespace {

constexpr unsigned kEstablished = 0x01;
// The peer has closed but the local socket has not, which is where a forgotten connection stays.
constexpr unsigned kCloseWait = 0x08;

// Calls `each` with the link target of every open descriptor; the count.
template <class Each>
std::int64_t ForEachDescriptor(Each each) {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  std::int64_t count = 0;
  const int own = dirfd(dir);
  while (dirent* entry = readdir(dir)) {
    // Skips . and .. and the descriptor that opendir itself holds.
    if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) continue;
    char target[256] = "";
    std::string path = std::string("/proc/self/fd/") + entry->d_name;
    // readlink adds no terminator, hence the spare byte. If it fails the target stays empty, which
    // still counts as a descriptor but not as a socket.
    ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n >= 0) target[n] = '\0';
    if (each(target)) ++count;
  }
  closedir(dir);
  return count;
}

}  // namespace

std::int64_t ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long long pages = 0, resident = 0;
  if (!(statm >> pages >> resident)) return -1;
  // statm counts pages: with 4096-byte pages, 2500 resident ones give 10000 KiB.
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::int64_t OpenDescriptors() {
  return ForEachDescriptor([](const char*) { return true; });
}

std::int64_t OpenSockets() {
  return ForEachDescriptor([](const char* target) { return std::strncmp(target, "socket:", 7) == 0; });
}

std::int64_t OpenConnectionsTo(const std::string& address, std::uint16_t port) {
  in_addr peer{};
  if (inet_pton(AF_INET, address.c_str(), &peer) != 1) return -1;
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  std::int64_t count = 0;
  while (std::getline(table, line)) {
    unsigned localAddress = 0, localPort = 0, remoteAddress = 0, remotePort = 0, state = 0;
    // "  sl  local_address rem_address   st ..." with addresses as the raw 32-bit word.
    if (std::sscanf(line.c_str(), " %*d: %x:%x %x:%x %x", &localAddress, &localPort, &remoteAddress, &remotePort,
                    &state) != 5) {
      continue;
    }
    // Matching the remote end leaves out the peer's own side of a connection, where this address
    // is the local one. Port 7117 would stand in the table as 1BCD.
    if (remoteAddress == peer.s_addr && remotePort == port && (state == kEstablished || state == kCloseWait)) {
      ++count;
    }
  }
  return count;
}

}  // namespace soak
