// What a Windows process holds, as the system reports it to the process itself.
// Under Wine each figure is real: the working set is the Linux process's resident
// size, handles are this process's entries in the Wine server's handle table, heap
// bytes come from walking every process heap, and
// connections from the TCP table (/proc/net/tcp). The Unix descriptors of the Wine
// process are read through Wine's view of /proc (drive Z:), which Windows lacks.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace soak {

std::int64_t WorkingSetKiB();
struct HandleCounts {
  std::int64_t others;
  // Handles to HKEY_LOCAL_MACHINE\Software\Classes\Wow6432Node. Wine 8's COM opens
  // one and never closes it each time it looks a class up in the 32-bit view of the
  // registry, which it does for a class that is not registered in the 64-bit view
  // (ProgIDFromCLSID, CoCreateInstance with CLSCTX_ALL); the driver itself never
  // opens that key. Kept apart so the driver's own handles are judged alone.
  std::int64_t classesWow64Keys;
};
HandleCounts CountHandles();
// This process's handles by kind: the object type, and for a registry key its path as
// well ("Key \REGISTRY\Machine\..."); empty where the system's handle table cannot be
// read. GetProcessHandleCount would be simpler, but Wine answers it with 0.
using HandleCensus = std::map<std::string, std::int64_t>;
HandleCensus HandleKinds();
// Bytes of the busy blocks of every heap of the process.
std::int64_t HeapBytesInUse();
// Entries of Z:\proc\self\fd; kNotMeasured where there is no such folder.
std::int64_t UnixDescriptors();
// Connections to address:port that a local socket still holds open (ESTABLISHED or
// CLOSE_WAIT).
std::int64_t OpenConnectionsTo(const std::string& address, std::uint16_t port);

}  // namespace soak
