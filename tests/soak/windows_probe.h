// What a Windows process holds, as the system reports it to the process itself.
// Under Wine each figure is real: the working set and private bytes come from the
// Linux process's resident and anonymous memory, handles from the Wine server's
// handle table of this process, heap bytes from walking every process heap, and
// connections from the TCP table (/proc/net/tcp). The Unix descriptors of the Wine
// process are read through Wine's view of /proc (drive Z:), which Windows lacks.
#pragma once

#include <cstdint>
#include <string>

namespace soak {

std::int64_t WorkingSetKiB();
std::int64_t PrivateKiB();
std::int64_t HandleCount();
// Bytes of the busy blocks of every heap of the process.
std::int64_t HeapBytesInUse();
// Entries of Z:\proc\self\fd; kNotMeasured where there is no such folder.
std::int64_t UnixDescriptors();
// Connections to address:port that a local socket still holds open (ESTABLISHED or
// CLOSE_WAIT).
std::int64_t OpenConnectionsTo(const std::string& address, std::uint16_t port);

}  // namespace soak
