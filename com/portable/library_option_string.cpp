#include "com/portable/library_option_string.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "framework/portable/ascii_text.h"

namespace {

// The DriverSetup keys the framework reads itself.
constexpr const char* kFrameworkKeys[] = {"Model",        "Trace",          "TraceName",
                                          "TraceSizeMax", "TraceArray",     "TraceArraySizeMax",
                                          "TraceSaveInterval", "TraceTransform"};

// Whether the item that starts the text has a framework key: the text before its first
// "=" or "," names it, as the framework's own pair reading would.
bool StartsWithFrameworkKey(std::string_view text) {
  const std::string key = TrimBlanks(text.substr(0, text.find_first_of(",=")));
  for (const char* frameworkKey : kFrameworkKeys) {
    if (EqualsNoCase(key, frameworkKey)) return true;
  }
  return false;
}

// Where the item that starts at `start` ends: at a comma or at the end of the text.
std::size_t EndOfItem(const std::string& text, std::size_t start) {
  if (StartsWithFrameworkKey(std::string_view(text).substr(start))) {
    return std::min(text.find(',', start), text.size());
  }
  int depth = 0;
  std::size_t p = start;
  for (; p < text.size(); ++p) {
    if (text[p] == '(') {
      ++depth;
    } else if (text[p] == ')' && depth > 0) {
      --depth;
    } else if (text[p] == ',' && depth == 0) {
      break;
    }
  }
  return p;
}

}  // namespace

std::vector<std::string> SplitDriverSetupItems(const std::string& driverSetup) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = EndOfItem(driverSetup, start);
    items.push_back(driverSetup.substr(start, end - start));
    if (end == driverSetup.size()) return items;
    start = end + 1;
  }
}

bool IsFrameworkDriverSetupItem(const std::string& item) { return StartsWithFrameworkKey(item); }

std::string LibraryDriverSetup(const std::string& driverSetup) {
  const std::vector<std::string> items = SplitDriverSetupItems(driverSetup);
  std::string kept;
  bool dropped = false;
  bool first = true;
  for (const std::string& item : items) {
    if (IsFrameworkDriverSetupItem(item)) {
      dropped = true;
      continue;
    }
    if (!first) kept += ',';
    kept += item;
    first = false;
  }
  return dropped ? TrimBlanks(kept) : driverSetup;
}

std::string LibraryOptionString(bool simulate, bool queryInstrumentStatus,
                                const std::string& driverSetup) {
  std::string options = simulate ? "Simulate=True" : "Simulate=False";
  options += queryInstrumentStatus ? ",QueryInstrStatus=True" : ",QueryInstrStatus=False";
  if (!driverSetup.empty()) options += ", DriverSetup = " + driverSetup;
  return options;
}
