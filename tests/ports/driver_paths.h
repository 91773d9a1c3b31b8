// The ways a program opens driver sessions, for the programs that watch what happens
// when the local ports run out: natively the implementation layer; under Windows the C
// functions and the COM class of the driver DLL. Each path opens a session on a resource
// and closes it again, and tells what Initialize gave.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ports {

// A session on the emulated card in slot 1 of a mainframe.
constexpr const char* kCardOptions = "DriverSetup=slots=(1)";

struct Outcome {
  bool opened = false;       // Initialize succeeded, and Close was called
  std::uint32_t status = 0;  // Initialize's status: the library's code, the ViStatus or the HRESULT
  std::string text;          // its error text, empty on success
};

class SessionPath {
 public:
  virtual ~SessionPath() = default;
  virtual std::string Name() const = 0;
  // Throws std::runtime_error when a session that opened does not close.
  virtual Outcome OpenAndClose(const std::string& resource) = 0;
};

// The paths of this platform. Under Windows, COM is started on the constructing thread
// and the driver DLL's class object is registered for the process while this lives: the
// paths must be used on that thread.
class DriverPaths {
 public:
  DriverPaths();
  ~DriverPaths();
  DriverPaths(const DriverPaths&) = delete;
  DriverPaths& operator=(const DriverPaths&) = delete;

  const std::vector<std::unique_ptr<SessionPath>>& All() const { return paths_; }
  // The path of that name, or null.
  SessionPath* Named(const std::string& name) const;
  // Ends the class registration and tells whether some driver object is still alive
  // (under Windows the DLL's own count; the layer's objects belong to their sessions).
  bool ObjectsOutlivedSessions();

 private:
  struct Platform;
  std::unique_ptr<Platform> platform_;
  std::vector<std::unique_ptr<SessionPath>> paths_;
};

// What the process holds open, by kind: its descriptors natively ("socket", "pipe",
// "file", ...), its entries of the handle table by object type under Windows ("File",
// "Event", ...).
using HandleCensus = std::map<std::string, std::int64_t>;
HandleCensus CountHandles();
// Kinds the platform adds and drops by itself, not the driver (Wine's; none natively).
bool PlatformKind(const std::string& kind);
std::int64_t Total(const HandleCensus& census);
// How many more handles of the kinds that are not the platform's `after` holds.
std::int64_t OwnGrowth(const HandleCensus& before, const HandleCensus& after);
// " kind +n" (or -n) for every kind that changed.
std::string Changes(const HandleCensus& before, const HandleCensus& after);

// Connections of this network namespace to address:port that a local socket still holds
// open (ESTABLISHED or CLOSE_WAIT).
std::int64_t OpenConnectionsTo(const std::string& address, std::uint16_t port);

// The namespace's local port range as tools/netns-run.sh set it (QORB_NETNS_PORTS), or
// {0, 0} outside such a namespace: the machine's own ports are never to be used up.
struct PortRange {
  int low = 0;
  int high = 0;
  int Size() const { return high >= low && low > 0 ? high - low + 1 : 0; }
};
PortRange PrivateNamespacePorts();

}  // namespace ports
