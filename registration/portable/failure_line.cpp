/*
 * Joins a program prefix, the cleaned description, the result as eight hexadecimal digits and,
 * when any is left after cleaning, the detail text.
 */
#include "registration/portable/failure_line.h"

#include <cstdio>

namespace registration {

namespace {

std::string OneLine(const std::string& text) {
  std::string line;
  line.reserve(text.size());
  for (char c : text) {
    // Unsigned, because where char is signed the bytes of non-ASCII UTF-8 text are negative and
    // would pass for control characters.
    const unsigned char u = static_cast<unsigned char>(c);
    line.push_back(u < 0x20 || u == 0x7F ? ' ' : c);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace

std::string FailureLine(const std::string& what, std::uint32_t hr, const std::string& text) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
  std::string line = "QORBRTDSimulatorRegister: " + OneLine(what) + ": " + code;
  const std::string detail = OneLine(text);
  if (!detail.empty()) line += " " + detail;
  return line + "\n";
}

}  // namespace registration
