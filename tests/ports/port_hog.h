// Takes every free local port of the dynamic range: a listening socket on 127.0.0.1 and
// port 0 each, until the system has no free port to give (a bind of the same port to
// 0.0.0.0, as the driver's, conflicts with each). Closing one frees its port at once:
// a socket that never connected leaves nothing in TIME_WAIT.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tests/emulator/emu_socket.h"

namespace ports {

class PortHog {
 public:
  // Stops at `most` sockets: a range that large is not a private namespace's.
  explicit PortHog(std::size_t most) {
    for (;;) {
      emu::net::ListenResult listening = emu::net::Listen("127.0.0.1", 0);
      if (!listening.socket.Valid()) {
        full_ = listening.addressInUse;
        why_ = listening.error;
        return;
      }
      held_.push_back(std::move(listening.socket));
      if (held_.size() >= most) {
        why_ = "stopped at " + std::to_string(most) + " ports";
        return;
      }
    }
  }

  // True when the system refused a further port as in use: every port is taken.
  bool TookAll() const { return full_; }
  // Why it stopped taking ports.
  const std::string& Why() const { return why_; }
  std::size_t Held() const { return held_.size(); }
  void Free(std::size_t count) {
    for (std::size_t i = 0; i < count && !held_.empty(); ++i) held_.pop_back();
  }
  void FreeAll() { held_.clear(); }

 private:
  emu::net::Library library_;
  std::vector<emu::net::Socket> held_;
  bool full_ = false;
  std::string why_;
};

}  // namespace ports
