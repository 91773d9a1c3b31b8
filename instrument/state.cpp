/*
 * Turns the connected mark into a status without taking the session lock.
 */
#include "instrument/state.h"

#include "access/status_codes.h"

std::int32_t State::CheckConnected() const { return connected ? kSuccess : kIviNotInitialized; }
