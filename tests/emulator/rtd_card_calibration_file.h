// The text of a calibration set as the card stores it: one "name=value" line
// per constant, "Date" and "DueDate" for the card, "CH<n>.<constant>" for each
// channel's eight converter constants. Blank lines and lines starting with
// '#' are comments.
#pragma once

#include <cstdint>
#include <string>

#include "tests/emulator/rtd_card_state.h"

namespace emu {
namespace rtd {

// The constants in use on the card as a calibration file.
std::string FormatCalibration(const RtdCardState& state);

// Checks a file's syntax: kErrCalData when a line is no "name=value" with a
// known name and a finite number, else 0.
std::int32_t CheckCalibration(const std::string& text, int channelCount);

// Puts a file's constants into use: kErrCalFile when it cannot be read or
// lacks a value (the constants in use stay as they were), else 0.
std::int32_t LoadCalibration(const std::string& text, RtdCardState& state);

// The name of a per-channel constant type (1000..1007), "" for any other.
const char* ConstantName(std::int32_t type);

}  // namespace rtd
}  // namespace emu
