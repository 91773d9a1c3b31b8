#include "com/portable/library_option_string.h"

#include <cstddef>

#include "framework/portable/ascii_text.h"

namespace {

// The DriverSetup keys the framework reads itself.
constexpr const char* kFrameworkKeys[] = {"Model",        "Trace",          "TraceName",
                                          "TraceSizeMax", "TraceArray",     "TraceArraySizeMax",
                                          "TraceSaveInterval", "TraceTransform"};

}  // namespace

std::vector<std::string> SplitDriverSetupItems(const std::string& driverSetup) {
  std::vector<std::string> items(1);
  int depth = 0;
  for (char c : driverSetup) {
    if (c == '(') {
      ++depth;
    } else if (c == ')' && depth > 0) {
      --depth;
    } else if (c == ',' && depth == 0) {
      items.emplace_back();
      continue;
    }
    items.back() += c;
  }
  return items;
}

bool IsFrameworkDriverSetupItem(const std::string& item) {
  const std::string key = TrimBlanks(item.substr(0, item.find('=')));
  for (const char* frameworkKey : kFrameworkKeys) {
    if (EqualsNoCase(key, frameworkKey)) return true;
  }
  return false;
}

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
