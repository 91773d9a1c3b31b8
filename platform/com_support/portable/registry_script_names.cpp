/*
 * Compares names, measures %WORD% runs and counts UTF-16 units, working on the bytes of UTF-8 text
 * without converting it.
 */
#include "platform/com_support/portable/registry_script_names.h"

#include <cctype>

namespace {

bool IsWordCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool SameRegistryName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

std::size_t RegistryWordLength(const std::string& text, std::size_t pos) {
  if (pos + 1 >= text.size() || text[pos] != '%') return 0;
  if (text[pos + 1] == '%') return 2;
  std::size_t end = pos + 1;
  while (end < text.size() && IsWordCharacter(text[end])) ++end;
  // An empty word cannot reach this point, since %% returned 2 above. For %A% at 0, end stops at 2
  // and the result is 3.
  if (end == pos + 1 || end >= text.size() || text[end] != '%') return 0;
  return end - pos + 1;
}

std::size_t RegistryNameUnits(const std::string& text) {
  std::size_t units = 0;
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    // Continuation bytes are 10xxxxxx and add nothing, so the bytes C3 A9 count 1 and F0 9F 98 80
    // count 2.
    if ((byte & 0xC0) != 0x80) ++units;  // a character starts here
    if (byte >= 0xF0) ++units;           // outside the basic plane: a surrogate pair
  }
  return units;
}
