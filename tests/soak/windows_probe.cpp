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
constexpr const wchar_t* kClassesWow64Key = L"\\REGISTRY\\Machine\\Software\\Classes\\Wow6432Node";
constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);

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

using QueryObject = LONG(WINAPI*)(HANDLE, ULONG, void*, ULONG, ULONG*);
constexpr ULONG kObjectNameInformation = 1;
constexpr ULONG kObjectTypeInformation = 2;

// The text of the UNICODE_STRING an object query puts first.
std::wstring QueriedText(QueryObject query, HANDLE handle, ULONG what) {
  alignas(8) unsigned char info[2048] = {};
  if (query(handle, what, info, sizeof info, nullptr) != 0) return std::wstring();
  const auto* text = reinterpret_cast<const UNICODE_STRING*>(info);
  return std::wstring(text->Buffer, text->Length / sizeof(wchar_t));
}

// Only key names are asked for: naming some other objects (pipes) can block.
bool IsClassesWow64Key(HANDLE handle) {
  static const auto query = reinterpret_cast<QueryObject>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
  if (query == nullptr || QueriedText(query, handle, kObjectTypeInformation) != L"Key") return false;
  return _wcsicmp(QueriedText(query, handle, kObjectNameInformation).c_str(), kClassesWow64Key) == 0;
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

// The system's handle table, entries of this process. GetProcessHandleCount would be
// simpler, but Wine answers it with 0; the table is real on both.
HandleCounts CountHandles() {
  using Query = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQuerySystemInformation")));
  if (query == nullptr) return {kNotMeasured, kNotMeasured};
  std::vector<unsigned char> buffer(1 << 20);
  ULONG needed = 0;
  LONG status;
  while ((status = query(kSystemExtendedHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()),
                         &needed)) == kInfoLengthMismatch &&
         buffer.size() < (256u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (status != 0) return {kNotMeasured, kNotMeasured};
  const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
  const ULONG_PTR self = GetCurrentProcessId();
  HandleCounts counts{0, 0};
  for (ULONG_PTR i = 0; i < table->count; ++i) {
    if (table->handles[i].processId != self) continue;
    if (IsClassesWow64Key(reinterpret_cast<HANDLE>(table->handles[i].handle))) {
      ++counts.classesWow64Keys;
    } else {
      ++counts.others;
    }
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
