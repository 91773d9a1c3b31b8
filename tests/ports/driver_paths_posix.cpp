// Natively a program reaches the driver through its implementation layer.
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "access/qorb_exception.h"
#include "instrument/imp_rtd_simulator.h"
#include "tests/ports/driver_paths.h"
#include "tests/soak/linux_probe.h"

namespace ports {
namespace {

// The layer reports failure by exception. A failed Initialize becomes an Outcome with its code and
// text, while a failed Close is thrown on, because the session had opened. The unique_ptr destroys
// the driver on each of these ways out.
class LayerPath : public SessionPath {
 public:
  std::string Name() const override { return "layer"; }
  Outcome OpenAndClose(const std::string& resource) override {
    std::unique_ptr<LibRTDSimulator> driver(CreateImpRTDSimulator());
    try {
      driver->Initialize(resource, false, false, kCardOptions);
    } catch (const QORBException& failure) {
      return {false, static_cast<std::uint32_t>(failure.code), failure.message};
    }
    try {
      driver->Close();
    } catch (const QORBException& failure) {
      throw std::runtime_error("Close failed: " + failure.message);
    }
    return {true, 0, ""};
  }
};

}  // namespace

// Empty, and platform_ stays null, but the type must be complete where the destructor is defined,
// since unique_ptr's deleter needs it.
struct DriverPaths::Platform {};

DriverPaths::DriverPaths() { paths_.push_back(std::make_unique<LayerPath>()); }
DriverPaths::~DriverPaths() = default;

bool DriverPaths::ObjectsOutlivedSessions() { return false; }

HandleCensus CountHandles() {
  HandleCensus census;
  DIR* folder = opendir("/proc/self/fd");
  if (folder == nullptr) return census;
  // Reading the folder takes a descriptor of its own, which would otherwise be counted as the
  // process's.
  const int own = dirfd(folder);
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) continue;
    char target[256] = "";
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    // readlink writes no terminator, so one byte is kept free for it.
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length < 0) continue;
    target[length] = '\0';
    // "socket:[123]", "pipe:[45]", "anon_inode:[eventfd]" by kind; paths are files.
    const char* colon = std::strchr(target, ':');
    // A target with neither a leading slash nor a colon counts as a file too.
    ++census[target[0] == '/' || colon == nullptr ? "file" : std::string(target, colon - target)];
  }
  closedir(folder);
  return census;
}

// With no kind exempt, OwnGrowth counts growth of every kind here.
bool PlatformKind(const std::string&) { return false; }

std::int64_t OpenConnectionsTo(const std::string& address, std::uint16_t port) {
  return soak::OpenConnectionsTo(address, port);
}

}  // namespace ports
