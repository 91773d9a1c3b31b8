// How long a test of the slot connections lets the access library wait for the emulated
// card's reply. The emulator answers from a thread of its own, which a machine busy with
// other tests (under Wine above all) can keep from running for a good part of a second:
// kPatient is for an exchange that is to be answered and for a wait on what the emulator
// recorded, kShort for the one exchange that is to time out, set around it alone
// (ShortWait) so that the test does not crawl.
#pragma once

#include <chrono>

#include "access/slot_connection_manager.h"

namespace exchange_waits {

inline constexpr std::chrono::seconds kPatient{10};
inline constexpr std::chrono::milliseconds kShort{300};

inline void Patient(SlotConnectionManager& manager) {
  manager.SetTimeout(static_cast<std::int32_t>(kPatient.count()), 0);
}

// The short time-out for the exchange that is to time out in its scope, the patient
// one again after it, so that no exchange after the one meant to time out is left with
// the short time-out.
class ShortWait {
 public:
  explicit ShortWait(SlotConnectionManager& manager) : manager_(manager) {
    manager_.SetTimeout(0, static_cast<std::int32_t>(std::chrono::nanoseconds(kShort).count()));
  }
  ShortWait(const ShortWait&) = delete;
  ShortWait& operator=(const ShortWait&) = delete;
  ~ShortWait() { Patient(manager_); }

 private:
  SlotConnectionManager& manager_;
};

}  // namespace exchange_waits
