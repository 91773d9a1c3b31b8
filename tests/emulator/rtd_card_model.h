// The RTD simulator card (module type 10) as a mainframe slot answers it: the
// common module operations from GenericModule, and every card operation from
// the card's operation table, with the card's own firmware status codes for
// what it refuses. Tests inspect what the card holds (State, Channel) and
// inject hardware conditions that no operation can cause.
#pragma once

#include <functional>
#include <optional>

#include "tests/emulator/generic_module.h"
#include "tests/emulator/rtd_card_state.h"

namespace emu {

class RtdCardModel : public GenericModule {
 public:
  explicit RtdCardModel(RtdCardSettings settings = RtdCardSettings());

  // Copies taken under the module's lock.
  RtdCardSettings Settings() const;
  RtdCardState State() const;
  // Throws std::out_of_range for a number outside 1..channel count.
  RtdChannelState Channel(int number) const;

  // The backplane reports a hardware failure: every channel is disabled and
  // none can be enabled until the card is reset.
  void SetBackplaneFailsafe(bool on);
  // Over-current on a channel: disables it and latches; ending it leaves the
  // latch set until the over-current is reset. Throws std::out_of_range.
  void SetOverCurrent(int channel, bool on);
  // Any other change of what the card holds (measurements, raw readings, ...).
  void Modify(const std::function<void(RtdCard&)>& edit);

 protected:
  std::optional<Reply> HandleCardOperation(std::uint32_t opcode, BodyReader& args) override;
  // Back to power-on settings; the stored calibration sets and what the
  // channels measure stay, and the constants of set 0 are put into use.
  void OnReset() override;

 private:
  RtdChannelState& ChannelLocked(int number);

  RtdCard card_;
};

}  // namespace emu
