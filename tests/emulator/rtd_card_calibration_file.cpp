/*
 * Writes and reads a card's calibration as name=value lines: two dates, then the named constants
 * of each channel. Target maps a name to the field it sets, and both checking and loading parse
 * into a scratch state, so text that is refused leaves the caller's state unchanged. Checking
 * accepts any subset of the known names, while loading demands all of them.
 */
#include "tests/emulator/rtd_card_calibration_file.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

namespace emu {
namespace rtd {
namespace {

// The position is the index into a channel's constants and the offset from kConstChannelFirst, so
// the order must match both. Names are compared exactly, including the case of the final x.
constexpr const char* kConstantNames[kChannelConstants] = {
    "CurrentADCGain1x",  "CurrentADCOffset1x",  "CurrentADCGain10x",  "CurrentADCOffset10X",
    "VoltageADCGain1x",  "VoltageADCOffset1x",  "VoltageADCGain10x",  "VoltageADCOffset10X",
};

std::string Number(double v) {
  char buf[40];
  // 17 significant digits bring a finite double back unchanged when it is parsed again.
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

bool ParseNumber(const std::string& s, double& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  // The number must reach the end of the string, so "1.5x" is refused, as are infinities and NaN.
  return end == s.c_str() + s.size() && std::isfinite(v);
}

// Where a name's value goes in the state; null for an unknown name.
double* Target(const std::string& name, RtdCardState& state) {
  if (name == "Date") return &state.calDate;
  if (name == "DueDate") return &state.calDueDate;
  if (name.compare(0, 2, "CH") != 0) return nullptr;
  std::size_t dot = name.find('.');
  // A dot at position 2 means no digits, which would leave digits[0] below without a character to
  // test.
  if (dot == std::string::npos || dot == 2) return nullptr;
  std::string digits = name.substr(2, dot - 2);
  // Three digits at most keep stoul in range. Refusing a leading zero gives each channel one
  // spelling, which the count of distinct names in LoadCalibration relies on.
  if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 3 ||
      digits[0] == '0') {
    return nullptr;
  }
  std::size_t ch = std::stoul(digits);
  if (ch < 1 || ch > state.channels.size()) return nullptr;
  for (int i = 0; i < kChannelConstants; ++i) {
    if (name.compare(dot + 1, std::string::npos, kConstantNames[i]) == 0) {
      // Channels are numbered from 1 in the text, so CH2 sets channels[1].
      return &state.channels[ch - 1].constants[static_cast<std::size_t>(i)];
    }
  }
  return nullptr;
}

// Reads every line into `state`; false on a bad line. `names` collects the
// names seen, so that the caller can tell whether the file was complete.
bool Parse(const std::string& text, RtdCardState& state, std::set<std::string>& names) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // getline leaves the carriage return of a CR LF line ending, and ParseNumber would refuse it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    std::string name = line.substr(0, eq);
    double value;
    double* target = Target(name, state);
    if (!target || !ParseNumber(line.substr(eq + 1), value)) return false;
    *target = value;
    // A repeated name overwrites the earlier value but is counted once.
    names.insert(name);
  }
  return true;
}

RtdCardState Blank(int channelCount) {
  RtdCardState s;
  // A negative count becomes 0 here; converted to size_t it would ask for a huge vector.
  s.channels.resize(static_cast<std::size_t>(channelCount < 0 ? 0 : channelCount));
  return s;
}

}  // namespace

const char* ConstantName(std::int32_t type) {
  // An unknown type gives an empty string, never null.
  if (type < kConstChannelFirst || type > kConstChannelLast) return "";
  return kConstantNames[type - kConstChannelFirst];
}

std::string FormatCalibration(const RtdCardState& state) {
  std::string text = "Date=" + Number(state.calDate) + "\n";
  text += "DueDate=" + Number(state.calDueDate) + "\n";
  for (std::size_t ch = 0; ch < state.channels.size(); ++ch) {
    for (int i = 0; i < kChannelConstants; ++i) {
      text += "CH" + std::to_string(ch + 1) + "." + kConstantNames[i] + "=" +
              Number(state.channels[ch].constants[static_cast<std::size_t>(i)]) + "\n";
    }
  }
  return text;
}

std::int32_t CheckCalibration(const std::string& text, int channelCount) {
  // The channel count decides which CH names are known: with 4 channels, a line for CH5 is
  // refused. Empty text passes.
  RtdCardState scratch = Blank(channelCount);
  std::set<std::string> names;
  return Parse(text, scratch, names) ? 0 : kErrCalData;
}

std::int32_t LoadCalibration(const std::string& text, RtdCardState& state) {
  // Copied from `state` so that it has the same number of channels.
  RtdCardState scratch = state;
  std::set<std::string> names;
  if (!Parse(text, scratch, names)) return kErrCalFile;
  // The dates and constants must all be there: 4 channels with the eight constants named above
  // need 2 + 4 * 8 = 34 names.
  if (names.size() != 2 + state.channels.size() * kChannelConstants) return kErrCalFile;
  state.calDate = scratch.calDate;
  state.calDueDate = scratch.calDueDate;
  for (std::size_t ch = 0; ch < state.channels.size(); ++ch) {
    state.channels[ch].constants = scratch.channels[ch].constants;
  }
  return 0;
}

}  // namespace rtd
}  // namespace emu
