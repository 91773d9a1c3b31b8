#include "tests/soak/windows_probe.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <psapi.h>
// clang-format on

#include <vector>

#include "tests/soak/soak_record.h"

namespace soak {
namespace {

PROCESS_MEMORY_COUNTERS_EX MemoryCounters() {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                            sizeof counters)) {
    counters.WorkingSetSize = 0;
    counters.PrivateUsage = 0;
  }
  return counters;
}

std::int64_t BusyBytes(HANDLE heap) {
  std::int64_t bytes = 0;
  if (!HeapLock(heap)) return 0;
  PROCESS_HEAP_ENTRY entry{};
  entry.lpData = nullptr;
  while (HeapWalk(heap, &entry)) {
    if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += entry.cbData;
  }
  HeapUnlock(heap);
  return bytes;
}

}  // namespace

std::int64_t WorkingSetKiB() { return static_cast<std::int64_t>(MemoryCounters().WorkingSetSize / 1024); }

std::int64_t PrivateKiB() { return static_cast<std::int64_t>(MemoryCounters().PrivateUsage / 1024); }

std::int64_t HandleCount() {
  DWORD count = 0;
  if (!GetProcessHandleCount(GetCurrentProcess(), &count)) return kNotMeasured;
  return count;
}

std::int64_t HeapBytesInUse() {
  std::vector<HANDLE> heaps(64);
  DWORD n = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
  if (n > heaps.size()) {
    heaps.resize(n);
    n = GetProcessHeaps(n, heaps.data());
  }
  std::int64_t bytes = 0;
  for (DWORD i = 0; i < n && i < heaps.size(); ++i) bytes += BusyBytes(heaps[i]);
  return bytes;
}

std::int64_t UnixDescriptors() {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(L"Z:\\proc\\self\\fd\\*", &found);
  if (search == INVALID_HANDLE_VALUE) return kNotMeasured;
  std::int64_t count = 0;
  do {
    if (found.cFileName[0] != L'.') ++count;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  // The search itself holds one descriptor on the folder while it runs.
  return count - 1;
}

std::int64_t OpenConnectionsTo(const std::string& address, std::uint16_t port) {
  in_addr peer{};
  if (inet_pton(AF_INET, address.c_str(), &peer) != 1) return kNotMeasured;
  ULONG size = 0;
  GetTcpTable(nullptr, &size, FALSE);
  std::vector<unsigned char> buffer(size + 4096);
  size = static_cast<ULONG>(buffer.size());
  auto* table = reinterpret_cast<MIB_TCPTABLE*>(buffer.data());
  if (GetTcpTable(table, &size, FALSE) != NO_ERROR) return kNotMeasured;
  std::int64_t count = 0;
  for (DWORD i = 0; i < table->dwNumEntries; ++i) {
    const MIB_TCPROW& row = table->table[i];
    const bool open = row.dwState == MIB_TCP_STATE_ESTAB || row.dwState == MIB_TCP_STATE_CLOSE_WAIT;
    if (open && row.dwRemoteAddr == peer.s_addr && ntohs(static_cast<u_short>(row.dwRemotePort)) == port) ++count;
  }
  return count;
}

}  // namespace soak
