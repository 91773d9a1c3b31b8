/*
 * Stateless text, number and list helpers over the standard library. Those that take a non-const
 * reference change the caller's object, while the others return a new value. GetLibraryPath also
 * depends on the process environment and reports through a status code.
 */
#include "access/parse_strings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace {
constexpr std::int32_t kEnvironmentVariableNotFound = static_cast<std::int32_t>(0xFFFF4011);
}

void RemoveChar(std::string& text, char c) {
  // std::remove only moves the kept characters forward; erase then cuts off the leftover tail.
  text.erase(std::remove(text.begin(), text.end(), c), text.end());
}

void RemoveBlanks(std::string& text) { RemoveChar(text, ' '); }

void ToLower(std::string& text) {
  // The cast to unsigned char matters because std::tolower is undefined for negative char values.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string IntToString(std::int32_t value) { return std::to_string(value); }

std::string IntToMarkedString(std::int32_t value) { return std::to_string(value) + "!"; }

std::string LongToString(long value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

std::string DoubleToString(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

std::int32_t LeadingInt(const std::string& text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  // One above the largest result, so that "-2147483648" keeps its full magnitude until the sign is
  // applied. Holding the value here after each digit also keeps the 64-bit product from
  // overflowing, however many digits follow; "2147483648" is brought down to 2147483647 by the
  // final clamp.
  const std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = std::min(value * 10 + (text[i] - '0'), limit);
  }
  if (negative) value = -value;
  value = std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(value);
}

std::int32_t MaxOf(const std::vector<std::int32_t>& values) {
  return *std::max_element(values.begin(), values.end());
}

std::int32_t MinOf(const std::vector<std::int32_t>& values) {
  return *std::min_element(values.begin(), values.end());
}

void RemoveAt(std::vector<std::int32_t>& values, std::size_t position) {
  if (position < values.size()) values.erase(values.begin() + static_cast<std::ptrdiff_t>(position));
}

int CompareNoCase(const std::string& a, const std::string& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const int ca = std::toupper(static_cast<unsigned char>(a[i]));
    const int cb = std::toupper(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::int32_t GetLibraryPath(const std::string& name, std::string& path) {
  const char* folder = std::getenv("QORBLibs");
  if (folder == nullptr) return kEnvironmentVariableNotFound;
  path = folder;
  // The empty test comes first because back() is undefined on an empty string; an empty variable
  // gives "/" plus the name.
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '/';
  path += name;
  return 0;
}
