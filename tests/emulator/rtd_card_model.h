// The RTD simulator card (module type 10) as a mainframe slot answers it: the
// common module operations from GenericModule, and every card operation from
// the card's operation table, with the card's own firmware status codes for
// what it refuses. Tests inspect what the card holds (State, Channel) and
// inject hardware conditions that no operation can cause.
//
// Card rules that tests of the layers above meet:
// - resistances are coerced to 0..99999 ohms in 1 milliohm steps, preset
//   points to +-99999, ramp times to 1 ms..1000 s; a value that is not a
//   number, and a body that does not fit the operation, answer
//   kStatusBadArguments;
// - enumeration values out of range answer 0x800B800E, channel numbers
//   outside 1..count 0x800B8002, preset lists outside 2..10 points 0x800B8011;
// - Initiate needs a ramp or preset mode (0x800B800E), an enabled channel
//   (0x800B8005) and an idle card (0x800B8007); the mode cannot change while
//   initiated (0x800B8007); Abort and the software trigger need a run
//   (0x800B800F), the trigger also the software input (0x800B8006);
// - calibration mode (0x800B8010 without it) is needed to write constants,
//   save sets, write files and set raw DAC, digipot and gain values; set 0
//   takes the password of RtdCardSettings (0x800B800A).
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
  const RtdChannelState& ChannelLocked(int number) const;

  RtdCard card_;
};

}  // namespace emu
