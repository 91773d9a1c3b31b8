// The element rule of repeated-capability selectors: one element of a level, with
// any blanks or tabs around it, is either a name or a range.
//   name:  one or more of A-Z a-z 0-9 _ !
//   range: prefix number - prefix number, a prefix being one or more of A-Z a-z _ !
//          and a number one or more digits; blanks or tabs may stand around the "-"
//          but not inside a prefix and its number.
// Matching is case-sensitive and nothing else matches. A fixed matcher of our own:
// it needs no compiling, so it cannot fail and has no first use to guard.
#pragma once

#include <string_view>

struct SelectorElement {
  enum class Kind { kInvalid, kName, kRange };
  Kind kind = Kind::kInvalid;
  std::string_view name;  // kName: the name without the blanks around it
  // kRange: the four parts, and the element from the first prefix to its end.
  std::string_view firstPrefix;
  std::string_view firstNumber;
  std::string_view secondPrefix;
  std::string_view secondNumber;
  std::string_view fromFirstPrefix;
};

SelectorElement MatchSelectorElement(std::string_view element);
