// How long a test lets the access library wait for the emulated card's reply.
// The emulator answers from a thread of its own, which a machine busy with other
// tests (under Wine above all) can keep from running for a good part of a second:
// an exchange that is to be answered gets a patient time-out, and only one that is
// to time out gets a short one, set just around it so that the test does not crawl.
// What the emulator recorded of a request is waited for as patiently.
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
// one again after it. The only way a test shortens the wait, so that no exchange after
// the one meant to time out is left with the short time-out.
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
