// The implementation layer under soak: a root made, initialised on the card, driven,
// closed and deleted each cycle, against a card emulator in this process. The process
// is measured through /proc and the sanitizer's allocator; at the end, with the
// emulator gone, LeakSanitizer looks for anything unreachable.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/soak/soak_runner.h"

class LibRTDSimulator;
namespace emu {
class CardEmulator;
}

namespace soak {

class ImplSoakTarget : public SoakTarget {
 public:
  ImplSoakTarget();
  ~ImplSoakTarget() override;

  std::vector<Figure> Figures() const override;
  bool Open(std::string* why) override;
  bool Operate(std::int64_t index, std::string* why) override;
  void ProbeOpenSession() override;
  bool Close(std::string* why) override;
  std::vector<std::int64_t> Probe() override;
  void Finish(SoakRecord& record) override;

 private:
  std::unique_ptr<emu::CardEmulator> mainframe_;
  std::unique_ptr<LibRTDSimulator> root_;
  std::string address_;
  std::int64_t connectionsInSession_ = kNotMeasured;
};

}  // namespace soak
