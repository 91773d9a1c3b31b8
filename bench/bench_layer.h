// The implementation layer as the native benchmarks drive it: a session of its own,
// closed when it goes, with its channels found by name once.
#pragma once

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "access/qorb_exception.h"
#include "bench/bench_ports.h"

#include "instrument/imp_rtd_simulator.h"
#include "instrument/lib_rtd_simulator_channel.h"
#include "instrument/lib_rtd_simulator_channels.h"

namespace bench {

// Runs a layer call; a driver error comes out as std::runtime_error with its code and text.
template <class F>
auto LayerCall(F call) -> decltype(call()) {
  try {
    return call();
  } catch (const QORBException& failure) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X ", static_cast<unsigned>(failure.code));
    throw std::runtime_error(code + failure.message);
  }
}

class LayerSession {
 public:
  // A session in simulation (no resource) opens no connection.
  LayerSession(const std::string& resource, const char* options) : driver_(CreateImpRTDSimulator()) {
    if (!resource.empty()) CountConnection();
    LayerCall([&] { return driver_->Initialize(resource, false, false, options); });
  }
  ~LayerSession() {
    try {
      driver_->Close();
    } catch (...) {  // a benchmark's end: the figures are printed already
    }
  }
  LayerSession(const LayerSession&) = delete;
  LayerSession& operator=(const LayerSession&) = delete;

  LibRTDSimulator& Driver() { return *driver_; }
  // Channel n ("CHn"), made on first use.
  LibRTDSimulatorChannel& Channel(int number) { return *driver_->channels->Item.Get("CH" + std::to_string(number)); }
  // The card operation the benchmarks time: a channel's output set and read back.
  double SetGet(int channel, double ohms) {
    return LayerCall([&] {
      LibRTDSimulatorChannel& target = Channel(channel);
      target.put_Output(ohms);
      double back = 0.0;
      target.get_Output(&back);
      return back;
    });
  }

 private:
  std::unique_ptr<LibRTDSimulator> driver_;
};

}  // namespace bench
