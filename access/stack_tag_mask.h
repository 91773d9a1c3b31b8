// The one protocol constant that the driver and the mainframe (and so the card
// emulator in tests/) must agree on: every frame tag on the wire is a frame
// counter XOR this mask. The emulator includes this header and nothing else of
// the driver's transport, so a shared codec bug cannot hide itself.
#pragma once

#include <cstdint>

constexpr std::uint16_t StackTagMask = 0x5AC3;
