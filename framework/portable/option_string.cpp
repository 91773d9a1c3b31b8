/*
 * Reads an option text in stages: one function separates the driver setup from the rest, another
 * turns a part into name and value pairs, and small parsers read single values. The keyword is
 * searched in an upper-cased copy, but the results are cut from the caller's text so that its
 * spelling survives. No state passes from one call to the next.
 */
#include "framework/portable/option_string.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::size_t npos = std::string::npos;
constexpr char kDriverSetupEquals[] = "DRIVERSETUP=";
constexpr char kDriverSetupBlank[] = "DRIVERSETUP ";
constexpr std::size_t kDriverSetupWordLength = 11;  // "DRIVERSETUP"

bool IsPairSeparator(char c) { return c == ',' || c == '='; }
// Replaces one char by one char, so positions found in the upper-cased copy also hold in the
// original text.
char ToUpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The end of the run of characters other than "," and "=" that starts at `from`.
std::size_t EndOfRun(const std::string& text, std::size_t from) {
  while (from < text.size() && !IsPairSeparator(text[from])) ++from;
  return from;
}

// Erasing the earlier pair before appending moves a repeated name to the end: "a=1,b=2,a=3" gives
// b=2, then a=3. As each pair enters through here, a name occurs at most once and one erase is
// enough.
void Keep(OptionPairs& pairs, std::string name, std::string value) {
  const auto same = std::find_if(pairs.begin(), pairs.end(),
                                 [&name](const auto& pair) { return pair.first == name; });
  if (same != pairs.end()) pairs.erase(same);
  pairs.emplace_back(std::move(name), std::move(value));
}

}  // namespace

OptionStringParts SplitOptionString(const std::string& text) {
  std::string upper = text;
  for (char& c : upper) c = ToUpperAscii(c);

  OptionStringParts parts;
  std::size_t keyword = upper.find(kDriverSetupEquals);
  std::size_t valueStart = npos;
  if (keyword != npos) {
    valueStart = keyword + kDriverSetupWordLength + 1;
  } else {
    keyword = upper.find(kDriverSetupBlank);
    if (keyword != npos) {
      std::size_t p = keyword + kDriverSetupWordLength;
      while (p < upper.size() && IsBlank(upper[p])) ++p;
      if (p == upper.size()) {
        valueStart = p;
      } else if (upper[p] == '=') {
        valueStart = p + 1;
      }
    }
  }
  if (valueStart == npos) {
    parts.iviOptions = text;
    return parts;
  }
  parts.hasDriverSetup = true;
  // A comma before the keyword stays with the first part: "Cache=1,DriverSetup=Model=X" gives
  // "Cache=1," and "Model=X". The pair splitter passes over such a trailing comma.
  parts.iviOptions = text.substr(0, keyword);
  parts.driverSetup = text.substr(valueStart);
  return parts;
}

OptionPairs SplitOptionPairs(const std::string& text) {
  OptionPairs pairs;
  std::size_t p = 0;
  while (p < text.size()) {
    if (IsPairSeparator(text[p])) {
      ++p;
      continue;
    }
    // A name runs to the next separator; a pair needs "=" there and a value after it.
    const std::size_t nameEnd = EndOfRun(text, p);
    if (nameEnd == text.size() || text[nameEnd] != '=') {
      p = nameEnd;
      continue;
    }
    const std::size_t valueEnd = EndOfRun(text, nameEnd + 1);
    // An empty value makes no pair. Going on from the "=" lets the next run be tried as a name:
    // "a==b=c" passes over a and gives b=c.
    if (valueEnd == nameEnd + 1) {
      p = nameEnd;
      continue;
    }
    Keep(pairs, TrimBlanks(text.substr(p, nameEnd - p)),
         TrimBlanks(text.substr(nameEnd + 1, valueEnd - nameEnd - 1)));
    // A value's closing separator starts no new pair, even when it is "=": "a=b=c" gives a=b and
    // passes over c.
    p = valueEnd;
  }
  return pairs;
}

std::string RewriteNumPhases(const std::string& driverSetup) {
  static const std::string kFrom = "NumPhases:";
  std::string text = driverSetup;
  for (std::size_t at = text.find(kFrom); at != npos; at = text.find(kFrom, at + kFrom.size())) {
    // Overwrites the colon, the last character of the match, so the length stays the same and the
    // next search position remains right.
    text[at + kFrom.size() - 1] = '=';
  }
  return text;
}

BoolWord ParseBoolWord(const std::string& value) {
  for (const char* word : {"true", "vi_true", "1"}) {
    if (EqualsNoCase(value, word)) return BoolWord::kTrue;
  }
  for (const char* word : {"false", "vi_false", "0"}) {
    if (EqualsNoCase(value, word)) return BoolWord::kFalse;
  }
  // An unknown word, or an empty text, is kept apart from false so that the caller can decide what
  // it means.
  return BoolWord::kNeither;
}

std::int32_t ParseDecimalInt32(const std::string& text) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  std::size_t p = 0;
  while (p < text.size() && (IsBlank(text[p]) || (text[p] >= '\n' && text[p] <= '\r'))) ++p;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  std::int64_t magnitude = 0;
  for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
    // Past the range the value only clamps, so the magnitude stops growing there.
    magnitude = std::min<std::int64_t>(magnitude * 10 + (text[p] - '0'), kMax + 1);
  }
  // The magnitude may reach 2147483648, so "-2147483648" comes out exact while the same digits
  // without a sign clamp to 2147483647.
  const std::int64_t value = negative ? -magnitude : magnitude;
  return static_cast<std::int32_t>(std::clamp(value, kMin, kMax));
}
