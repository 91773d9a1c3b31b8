// The RTD card's operation table: one row per operation code with the formats
// of its request and reply bodies and the handler that does what the card does.
// The model decodes the request by the row's format, so a handler only ever
// sees well-formed arguments, and encodes the handler's values by the reply
// format.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/emulator/rtd_card_args.h"
#include "tests/emulator/rtd_card_state.h"

namespace emu {

// Returns the card's status; on 0 or more, `out` holds the reply's values
// after the status, one per item of the row's reply format.
using RtdCardHandler = std::int32_t (*)(RtdCard& card, const RtdCardArgs& in, RtdCardArgs& out);

struct RtdCardOp {
  std::uint32_t opcode;
  const char* name;
  const char* request;  // request body format ("" for none)
  const char* reply;    // reply body format, the status first
  RtdCardHandler handler;
};

const std::vector<RtdCardOp>& RtdCardOperations();
// Null for a code the card does not know.
const RtdCardOp* FindRtdCardOperation(std::uint32_t opcode);

}  // namespace emu
