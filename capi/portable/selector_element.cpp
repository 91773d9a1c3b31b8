/*
 * Sorts one selector element into name, range or invalid using plain character tests. The text is
 * trimmed, tried as a name, and only then read as a range. The views in the result point into the
 * caller's text, so that text must outlive them.
 */
#include "capi/portable/selector_element.h"

#include <cstddef>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsPrefixChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '!';
}
bool IsNameChar(char c) { return IsPrefixChar(c) || IsDigit(c); }

// Reads the longest run of characters that pass test, starting at pos.
template <class Test>
std::string_view Run(std::string_view text, std::size_t* pos, Test test) {
  std::size_t start = *pos;
  while (*pos < text.size() && test(text[*pos])) ++*pos;
  // Empty when the first character fails the test; pos then stays put, and callers detect a
  // missing part by the empty view.
  return text.substr(start, *pos - start);
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsName(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsNameChar(c)) return false;
  }
  return true;
}

// prefix number - prefix number, the whole of text.
bool ReadRange(std::string_view text, SelectorElement* out) {
  std::size_t pos = 0;
  // Digits are not prefix characters, so each prefix ends where its number begins: "Ch1 - Ch4"
  // splits into Ch, 1, Ch and 4.
  out->firstPrefix = Run(text, &pos, IsPrefixChar);
  out->firstNumber = Run(text, &pos, IsDigit);
  Run(text, &pos, IsBlank);
  if (pos >= text.size() || text[pos] != '-') return false;
  ++pos;
  Run(text, &pos, IsBlank);
  out->secondPrefix = Run(text, &pos, IsPrefixChar);
  out->secondNumber = Run(text, &pos, IsDigit);
  // Leftover text, as in "Ch1-Ch4x", is refused here.
  return pos == text.size() && !out->firstPrefix.empty() && !out->firstNumber.empty() &&
         !out->secondPrefix.empty() && !out->secondNumber.empty();
}

}  // namespace

SelectorElement MatchSelectorElement(std::string_view element) {
  SelectorElement result;
  std::string_view core = TrimBlanks(element);
  if (IsName(core)) {
    result.kind = SelectorElement::Kind::kName;
    result.name = core;
    return result;
  }
  if (ReadRange(core, &result)) {
    result.kind = SelectorElement::Kind::kRange;
    result.fromFirstPrefix = core;
    return result;
  }
  // A failed range read may have filled some parts, so a fresh result is returned.
  return SelectorElement();
}
