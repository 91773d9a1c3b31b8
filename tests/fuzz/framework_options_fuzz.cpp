// Arbitrary option strings through the framework's option rules: the split at the
// DriverSetup keyword, the pair finder and the integer reader must keep their promises
// for any text, not just not crash.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "framework/portable/option_string.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool HasPairSeparator(const std::string& text) { return text.find_first_of(",=") != std::string::npos; }

void CheckSplit(const std::string& text) {
  const OptionStringParts parts = SplitOptionString(text);
  Check(text.compare(0, parts.iviOptions.size(), parts.iviOptions) == 0);
  if (!parts.hasDriverSetup) {
    Check(parts.iviOptions == text && parts.driverSetup.empty());
    return;
  }
  Check(parts.iviOptions.size() + parts.driverSetup.size() <= text.size());
  Check(text.compare(text.size() - parts.driverSetup.size(), std::string::npos, parts.driverSetup) == 0);
  const std::string keyword = text.substr(parts.iviOptions.size(), 11);
  Check(EqualsNoCase(keyword, "DriverSetup"));
}

void CheckPairs(const std::string& text) {
  const OptionPairs pairs = SplitOptionPairs(text);
  std::set<std::string> names;
  std::string rebuilt;
  for (const auto& [name, value] : pairs) {
    Check(!HasPairSeparator(name) && !HasPairSeparator(value));
    Check(TrimBlanks(name) == name && TrimBlanks(value) == value);
    Check(names.insert(name).second);
    if (!name.empty() && !value.empty()) rebuilt += name + "=" + value + ",";
  }
  // Pairs written back as a list are found again, unchanged and in the same order.
  OptionPairs kept;
  for (const auto& pair : pairs) {
    if (!pair.first.empty() && !pair.second.empty()) kept.push_back(pair);
  }
  Check(SplitOptionPairs(rebuilt) == kept);
}

void CheckInteger(const std::string& text) {
  const std::string terminated = text.c_str();  // strtoll stops at the first zero byte
  errno = 0;
  long long expected = std::strtoll(terminated.c_str(), nullptr, 10);
  if (expected > INT32_MAX) expected = INT32_MAX;
  if (expected < INT32_MIN) expected = INT32_MIN;
  Check(ParseDecimalInt32(text) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckSplit(text);
  CheckPairs(text);
  CheckPairs(RewriteNumPhases(text));
  Check(RewriteNumPhases(text).size() == text.size());
  CheckInteger(text);
  ParseBoolWord(text);
  return 0;
}
