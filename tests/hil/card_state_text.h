// What an emulated card holds, one "name = value" line per setting, so that the
// state a test found and the state it left can be compared line by line and a
// difference reads as the setting's name with both values.
#pragma once

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/emulator/rtd_card_state.h"

namespace hil {

namespace card_text {
// StateLines picks one of these overloads by the type of the field, so a state field of a new kind
// may need its own overload here.
inline std::string Of(bool value) { return value ? "true" : "false"; }
inline std::string Of(std::int32_t value) { return std::to_string(value); }
inline std::string Of(double value) {
  std::ostringstream text;
  // Seventeen significant digits tell any two different doubles apart. With the default six,
  // 1234.5 and 1234.5001 would both print as 1234.5 and the change would go unseen.
  text.precision(17);
  text << value;
  return text.str();
}
inline std::string Of(const std::vector<double>& values) {
  std::string text = "{";
  // A size of 1 means only the opening brace is there, so the first value gets no comma: three
  // points give {100, 200, 300} and an empty list gives {}.
  for (double v : values) text += (text.size() > 1 ? ", " : "") + Of(v);
  return text + "}";
}
inline std::string Of(const std::map<std::int32_t, std::string>& files) {
  std::string text = "{";
  // A map is walked in key order, so equal contents give equal text whatever order the entries
  // were inserted in.
  for (const auto& [set, file] : files) text += (text.size() > 1 ? ", " : "") + Of(set) + ": " + file;
  return text + "}";
}
}  // namespace card_text

// The order of the lines is fixed, because StateChanges pairs them by position. A setting without
// an add call here is not compared, so a change to it goes unreported.
inline std::vector<std::string> StateLines(const emu::RtdCardState& s) {
  std::vector<std::string> lines;
  auto add = [&](const std::string& name, const auto& value) {
    lines.push_back(name + " = " + card_text::Of(value));
  };
  add("mode", s.mode);
  add("delay", s.delay);
  add("initiated", s.initiated);
  add("run step", s.runStep);
  add("backplane fail-safe", s.backplaneFailsafe);
  add("trigger input", s.triggerInput);
  add("trigger output", s.triggerOutput);
  add("trigger reference channel", s.triggerReferenceChannel);
  add("calibration mode", s.calMode);
  add("backplane connection enabled", s.backplaneConnectionEnabled);
  add("backplane connection channel", s.backplaneConnectionChannel);
  add("calibration date", s.calDate);
  add("calibration due date", s.calDueDate);
  add("calibration files", s.calibrationFiles);
  for (std::size_t i = 0; i < s.channels.size(); ++i) {
    const emu::RtdChannelState& c = s.channels[i];
    // The index counts from 0 and the names from 1, so channels[0] gives lines starting with "CH1
    // ".
    const std::string ch = "CH" + std::to_string(i + 1) + " ";
    add(ch + "enabled", c.enabled);
    add(ch + "output", c.output);
    add(ch + "sensor type", c.rtdType);
    add(ch + "unit", c.unit);
    add(ch + "ramp end", c.endResistance);
    add(ch + "ramp time", c.rampTime);
    add(ch + "ramp trigger level", c.triggerOutputLevel);
    add(ch + "preset mode", c.presetMode);
    add(ch + "preset points", c.presetPoints);
    add(ch + "over-current", c.overCurrent);
    add(ch + "latched over-current", c.latchedOverCurrent);
    add(ch + "measured current", c.measuredCurrent);
    add(ch + "calibration constants", c.constants);
    add(ch + "raw DAC", c.rawDac);
    add(ch + "raw digipot", c.rawDigipot);
    add(ch + "voltage gain", c.voltageGain);
    add(ch + "current gain", c.currentGain);
    add(ch + "raw voltage", c.rawVoltage);
    add(ch + "raw current", c.rawCurrent);
  }
  return lines;
}

// "name: found -> now" for every line that differs.
inline std::vector<std::string> StateChanges(const std::vector<std::string>& found,
                                             const std::vector<std::string>& now) {
  std::vector<std::string> changes;
  // There are 14 card lines and 19 for each channel, so the sizes differ only when the channel
  // count does. Returning here also keeps now[i] within range.
  if (found.size() != now.size()) return {"the number of channels changed"};
  for (std::size_t i = 0; i < found.size(); ++i) {
    // Both whole lines are joined, as in "CH1 output = 1234.5  ->  CH1 output = 321". Identical
    // states give an empty list.
    if (found[i] != now[i]) changes.push_back(found[i] + "  ->  " + now[i]);
  }
  return changes;
}

}  // namespace hil
