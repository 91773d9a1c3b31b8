// What a slot answers to one request: an optional argument frame whose
// payload starts with the signed 32-bit status.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/emulator/emu_body.h"

namespace emu {

// Status of an operation code that the addressed slot does not know.
constexpr std::int32_t kStatusUnsupported = static_cast<std::int32_t>(0xBAADF00Du);
// Status of a request whose arguments do not fit the operation.
constexpr std::int32_t kStatusBadArguments = static_cast<std::int32_t>(0xBAAD002Cu);

struct Reply {
  // false: the preamble's flag bit 0 is clear and no argument frame follows.
  bool hasArguments = true;
  // The argument frame's whole payload, the status first.
  std::vector<std::uint8_t> payload;

  static Reply Status(std::int32_t status) { return Of(status, BodyWriter()); }
  // status, then the values already packed in `rest`.
  static Reply Of(std::int32_t status, const BodyWriter& rest) {
    BodyWriter w;
    w.I32(status);
    w.Raw(rest.Bytes().data(), rest.Size());
    return Reply{true, w.Take()};
  }
  static Reply WithoutArguments() { return Reply{false, {}}; }
  // A payload exactly as given (for scripted, deliberately odd replies).
  static Reply RawPayload(std::vector<std::uint8_t> bytes) { return Reply{true, std::move(bytes)}; }
};

}  // namespace emu
