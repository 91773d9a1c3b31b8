#include "tests/soak/windows_probe.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <psapi.h>
#include <winternl.h>
// clang-format on

#include <string>
#include <vector>

#include "tests/soak/soak_record.h"

namespace soak {
namespace {

constexpr ULONG kSystemExtendedHandleInformation = 64;
constexpr ULONG kObjectNameInformation = 1;
constexpr ULONG kObjectTypeInformation = 2;
constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
// Wine 8's COM key (see HandleCounts), as HandleKinds names it.
constexpr const char* kClassesWow64Key = "Key \\REGISTRY\\Machine\\Software\\Classes\\Wow6432Node";

// The layout the system fills for kSystemExtendedHandleInformation.
struct HandleEntry {
  void* object;
  ULONG_PTR processId;
  ULONG_PTR handle;
  ULONG grantedAccess;
  USHORT creatorBackTraceIndex;
  USHORT objectTypeIndex;
  ULONG attributes;
  ULONG reserved;
};
struct HandleTable {
  ULONG_PTR count;
  ULONG_PTR reserved;
  HandleEntry handles[1];
};

template <class Function>
Function NtdllFunction(const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
}

std::vector<unsigned char> SystemHandleTable() {
  using Query = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
  static const auto query = NtdllFunction<Query>("NtQuerySystemInformation");
  std::vector<unsigned char> buffer(1 << 20);
  LONG status = kInfoLengthMismatch;
  while (query != nullptr && buffer.size() <= (256u << 20) &&
         (status = query(kSystemExtendedHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()),
                         nullptr)) == kInfoLengthMismatch) {
    buffer.resize(buffer.size() * 2);
  }
  if (status != 0) buffer.clear();
  return buffer;
}

// The text of the UNICODE_STRING an object query puts first; empty when the query fails.
std::string QueriedText(HANDLE handle, ULONG what) {
  using QueryObject = LONG(WINAPI*)(HANDLE, ULONG, void*, ULONG, ULONG*);
  static const auto query = NtdllFunction<QueryObject>("NtQueryObject");
  alignas(8) unsigned char info[2048] = {};
  if (query == nullptr || query(handle, what, info, sizeof info, nullptr) != 0) return std::string();
  const auto* text = reinterpret_cast<const UNICODE_STRING*>(info);
  return std::string(text->Buffer, text->Buffer + text->Length / sizeof(wchar_t));
}

// Empty for a handle that is gone: another thread may close it between the snapshot of the
// table and this query, and a handle no longer held is no handle of the process.
std::string KindOf(HANDLE handle) {
  const std::string type = QueriedText(handle, kObjectTypeInformation);
  if (type != "Key") return type;
  // Only keys are asked for their names: naming some other objects (pipes) can block.
  const std::string path = QueriedText(handle, kObjectNameInformation);
  return path.empty() ? type : type + " " + path;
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

std::int64_t WorkingSetKiB() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return kNotMeasured;
  return static_cast<std::int64_t>(counters.WorkingSetSize / 1024);
}

HandleCensus HandleKinds() {
  HandleCensus census;
  const std::vector<unsigned char> buffer = SystemHandleTable();
  if (buffer.empty()) return census;
  const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
  const ULONG_PTR self = GetCurrentProcessId();
  for (ULONG_PTR i = 0; i < table->count; ++i) {
    if (table->handles[i].processId != self) continue;
    const std::string kind = KindOf(reinterpret_cast<HANDLE>(table->handles[i].handle));
    if (!kind.empty()) ++census[kind];
  }
  return census;
}

HandleCounts CountHandles() {
  const HandleCensus census = HandleKinds();
  if (census.empty()) return {kNotMeasured, kNotMeasured};
  HandleCounts counts{0, 0};
  for (const auto& kind : census) {
    (_stricmp(kind.first.c_str(), kClassesWow64Key) == 0 ? counts.classesWow64Keys : counts.others) += kind.second;
  }
  return counts;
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
  // The table grows between asking its size and reading it (closed connections wait
  // out their time): ask again with the size it gives.
  ULONG size = sizeof(MIB_TCPTABLE);
  std::vector<unsigned char> buffer;
  DWORD result = ERROR_INSUFFICIENT_BUFFER;
  for (int attempt = 0; attempt < 5 && result == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
    buffer.assign(size + 4096, 0);
    size = static_cast<ULONG>(buffer.size());
    result = GetTcpTable(reinterpret_cast<MIB_TCPTABLE*>(buffer.data()), &size, FALSE);
  }
  if (result != NO_ERROR) return kNotMeasured;
  const auto* table = reinterpret_cast<const MIB_TCPTABLE*>(buffer.data());
  std::int64_t count = 0;
  for (DWORD i = 0; i < table->dwNumEntries; ++i) {
    const MIB_TCPROW& row = table->table[i];
    const bool open = row.dwState == MIB_TCP_STATE_ESTAB || row.dwState == MIB_TCP_STATE_CLOSE_WAIT;
    if (open && row.dwRemoteAddr == peer.s_addr && ntohs(static_cast<u_short>(row.dwRemotePort)) == port) ++count;
  }
  return count;
}

}  // namespace soak
