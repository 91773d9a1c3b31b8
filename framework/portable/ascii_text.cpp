/*
 * Trims and compares text byte by byte without consulting the locale; lower-casing and comparison
 * share one folding rule, so they agree on which texts are equal.
 */
#include "framework/portable/ascii_text.h"

#include <algorithm>

namespace {

char ToLowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string ToLowerAscii(std::string text) {
  for (char& c : text) c = ToLowerChar(c);
  return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // Sizes are compared first because std::equal reads as many characters from b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return ToLowerChar(x) == ToLowerChar(y); });
}
