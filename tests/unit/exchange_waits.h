// How long a test lets the access library wait for the emulated card's reply.
// The emulator answers from a thread of its own, which a machine busy with other
// tests (under Wine above all) can keep from running for a good part of a second:
// an exchange that is to be answered gets a patient time-out, and only one that is
// to time out gets a short one, set just before it so that the test does not crawl.
#pragma once

#include "access/slot_connection_manager.h"

namespace exchange_waits {

inline void Patient(SlotConnectionManager& manager) { manager.SetTimeout(10, 0); }

inline void Short(SlotConnectionManager& manager) { manager.SetTimeout(0, 300 * 1000 * 1000); }

}  // namespace exchange_waits
