// The one line the registration program writes to its error output for a failure:
// "QORBRTDSimulatorRegister: <what failed>: 0x%08X <system or error information text>".
#pragma once

#include <cstdint>
#include <string>

namespace registration {

// The line, with its line feed. Line breaks and other control characters inside `what`
// and `text` become spaces, and trailing blanks of `text` go, so that it stays one line.
std::string FailureLine(const std::string& what, std::uint32_t hr, const std::string& text);

}  // namespace registration
