// The text rules of the Initialize option string: its split into the IVI options and the
// DriverSetup part, the name=value pairs of each part, the boolean words and the decimal
// integers of option values. Keys compare without regard to case (ASCII).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/portable/ascii_text.h"

// Name/value pairs in the order of the text.
using OptionPairs = std::vector<std::pair<std::string, std::string>>;


struct OptionStringParts {
  std::string iviOptions;   // the text before the DriverSetup keyword (all of it when none)
  bool hasDriverSetup = false;
  std::string driverSetup;  // after its "=", as written, to the end of the text
};

// The DriverSetup part begins after the first "DRIVERSETUP=" in any case; failing that,
// after the first "DRIVERSETUP " when only blanks stand between it and a "=" (blanks to
// the end of the text give an empty part; any other character, no part at all).
OptionStringParts SplitOptionString(const std::string& text);

// Every run of the form name=value where neither holds "," or "=", found from left to
// right, each search going on where the last pair ended; text between them that has not
// this form is passed over. Name and value are trimmed of blanks. A name written again
// with the same spelling counts once, with its later value at its later place; names
// that differ in case are separate pairs.
OptionPairs SplitOptionPairs(const std::string& text);

// Every "NumPhases:" (exact case) written as "NumPhases=".
std::string RewriteNumPhases(const std::string& driverSetup);

enum class BoolWord { kTrue, kFalse, kNeither };
// "true", "VI_TRUE", "1" and "false", "VI_FALSE", "0", in any case.
BoolWord ParseBoolWord(const std::string& value);

// Leading white space and one sign, then decimal digits up to the first other
// character; 0 without digits; values beyond 32 bits are clamped to the range.
std::int32_t ParseDecimalInt32(const std::string& text);
