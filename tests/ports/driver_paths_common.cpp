/*
 * Compares two handle censuses and finds the port range a run may use up. The growth and the text
 * of changes take each kind's difference from one helper, which counts a missing kind as zero;
 * only the growth leaves out the kinds PlatformKind claims. The port range is given only when the
 * environment and the system agree on it.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tests/ports/driver_paths.h"

namespace ports {

SessionPath* DriverPaths::Named(const std::string& name) const {
  for (const auto& path : paths_) {
    if (path->Name() == name) return path.get();
  }
  return nullptr;
}

std::int64_t Total(const HandleCensus& census) {
  std::int64_t total = 0;
  for (const auto& kind : census) total += kind.second;
  return total;
}

namespace {
std::int64_t Change(const HandleCensus& before, const HandleCensus& after, const std::string& kind) {
  const auto was = before.find(kind);
  const auto is = after.find(kind);
  return (is == after.end() ? 0 : is->second) - (was == before.end() ? 0 : was->second);
}
}  // namespace

std::int64_t OwnGrowth(const HandleCensus& before, const HandleCensus& after) {
  std::int64_t grown = 0;
  // A kind that shrank adds zero, so it cannot hide growth elsewhere: socket +2 and file -3 give
  // 2. Kinds found only in before cannot have grown.
  for (const auto& kind : after) {
    if (!PlatformKind(kind.first)) grown += std::max<std::int64_t>(0, Change(before, after, kind.first));
  }
  return grown;
}

std::string Changes(const HandleCensus& before, const HandleCensus& after) {
  HandleCensus kinds = before;
  // Only the union of the names matters here; insert leaves the counts of kinds already present.
  kinds.insert(after.begin(), after.end());
  std::string text;
  for (const auto& kind : kinds) {
    const std::int64_t change = Change(before, after, kind.first);
    if (change != 0) text += " " + kind.first + (change > 0 ? " +" : " ") + std::to_string(change);
  }
  return text;
}

namespace {
// Where the system keeps its local port range; under Wine, through drive Z:.
#ifdef _WIN32
constexpr const char* kRangeFile = "Z:\\proc\\sys\\net\\ipv4\\ip_local_port_range";
#else
constexpr const char* kRangeFile = "/proc/sys/net/ipv4/ip_local_port_range";
#endif
}  // namespace

PortRange PrivateNamespacePorts() {
  const char* given = std::getenv("QORB_NETNS_PORTS");
  PortRange range;
  if (given == nullptr || std::sscanf(given, "%d %d", &range.low, &range.high) != 2) return {};
  // The variable alone could be set anywhere: the system's range must say the same.
  PortRange system;
  // If the file cannot be opened, system stays {0, 0}, which no usable range equals, so the result
  // is empty.
  if (std::FILE* file = std::fopen(kRangeFile, "r")) {
    if (std::fscanf(file, "%d %d", &system.low, &system.high) != 2) system = {};
    std::fclose(file);
  }
  if (system.low != range.low || system.high != range.high) return {};
  return range;
}

}  // namespace ports
