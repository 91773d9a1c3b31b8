/*
 * Parses selector text into an ordered list of paths in a single pass. Parse splits at ':' into
 * levels, ParseLevel splits each level at ',', and ParseElement adds names or a range to the last
 * pending level. The pending levels describe the path being read; CommitLevels checks them and
 * expands them into entries_, either when a comma outside brackets starts another path or at the
 * end of the text. CheckUnique runs last, over the finished list. Errors go through Fail, which
 * drops the paths gathered so far.
 */
#include "capi/portable/repcap_selector.h"

#include <unordered_set>

#include "capi/portable/ivi_c_status.h"
#include "capi/portable/selector_element.h"

namespace {

// A fixed list of characters: std::isspace would depend on the locale and is undefined for
// negative char values.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view TrimSpace(std::string_view text) {
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  return text;
}

// Calls visit for each piece of text between separators, skipping empty pieces;
// stops at and returns the first nonzero result.
template <class Visit>
std::int32_t ForEachPiece(std::string_view text, char separator, Visit visit) {
  std::size_t start = 0;
  // start may equal the size, after a trailing separator; the piece is then empty and skipped, and
  // the next start ends the loop. "a,,b," visits a and b.
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) {
      std::int32_t status = visit(text.substr(start, end - start));
      if (status != kIviCSuccess) return status;
    }
    start = end + 1;
  }
  return kIviCSuccess;
}

// The decimal value of digits, or -1 when it does not fit a signed 32-bit value.
std::int64_t ParseNumber(std::string_view digits) {
  std::int64_t value = 0;
  for (char c : digits) {
    value = value * 10 + (c - '0');
    // Checked after every digit, so the 64-bit value cannot overflow however long the text is.
    // 2147483647 is accepted, 2147483648 gives -1.
    if (value > INT32_MAX) return -1;
  }
  return value;
}

// Folds only A to Z; other bytes must match exactly.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Paths the pending levels expand to, counted up to limit + 1.
std::size_t ExpansionSize(const CIviCRepCapSelector::PendingLevels& pending, std::size_t limit) {
  std::size_t product = 1;
  for (const auto& level : pending) {
    if (level.empty()) return 0;
    // Dividing first avoids an overflowing product. With limit 1000, a product of 500 and a level
    // of 3 names, 1001 / 500 is 2, so the result becomes 1001 and stays there unless an empty
    // level makes it 0.
    product = level.size() > (limit + 1) / product ? limit + 1 : product * level.size();
  }
  return product > limit ? limit + 1 : product;
}

}  // namespace

CIviCRepCapSelector::CIviCRepCapSelector(const char* text) : text_(text ? text : "") {}

std::int32_t CIviCRepCapSelector::Parse(SelectorErrorSink& errors, bool rangesAllowed) {
  if (parsed_) return kIviCSuccess;
  // Set before the work starts, so the text is parsed once even if that fails; the first call's
  // result is the one to keep.
  parsed_ = true;
  if (text_.empty()) {
    // An empty selector still selects one path, of one level with an empty name.
    entries_.assign(1, Entry(1));
    return kIviCSuccess;
  }
  PendingLevels pending;
  // For "CH1:x,CH2:y" the pieces are "CH1", "x,CH2" and "y". CH2 is the second element of its
  // piece, so CH1:x is committed there and CH2 opens a new path, which y completes.
  std::int32_t status = ForEachPiece(text_, ':', [&](std::string_view levelText) {
    return ParseLevel(errors, levelText, pending, rangesAllowed);
  });
  if (status != kIviCSuccess) return status;
  // Colons only: no level was read, so there is no path to close.
  if (pending.empty()) return kIviCError;
  // No comma follows the last path, so it is committed here.
  status = CommitLevels(errors, pending);
  if (status != kIviCSuccess) return status;
  pending.clear();
  return CheckUnique(errors);
}

std::int32_t CIviCRepCapSelector::ParseLevel(SelectorErrorSink& errors, std::string_view levelText,
                                             PendingLevels& pending, bool rangesAllowed) {
  pending.emplace_back();
  std::string_view text = TrimSpace(levelText);
  bool bracketed = false;
  if (!text.empty() && text.front() == '[') {
    // The bracket must span the whole level: "[a,b],c" is refused.
    if (text.size() < 2 || text.back() != ']') {
      return Fail(errors, kIviCBadlyFormedSelector, kBadlyFormedText);
    }
    text = text.substr(1, text.size() - 2);
    bracketed = true;
  }
  // Counts nonempty elements and restarts with each level, so the first element after a colon
  // stays in the current path.
  std::size_t index = 0;
  return ForEachPiece(text, ',', [&](std::string_view element) {
    return ParseElement(errors, element, bracketed, index++, pending, rangesAllowed);
  });
}

std::int32_t CIviCRepCapSelector::ParseElement(SelectorErrorSink& errors, std::string_view element,
                                               bool bracketed, std::size_t index,
                                               PendingLevels& pending, bool rangesAllowed) {
  // A second element outside brackets starts the next path.
  if (index > 0 && !bracketed) {
    std::int32_t status = CommitLevels(errors, pending);
    if (status != kIviCSuccess) return status;
    pending.clear();
    pending.emplace_back();
  }
  // ParseLevel has added a level before this point; the check guards back(), which is undefined on
  // an empty vector.
  if (pending.empty()) return kIviCError;
  SelectorElement match = MatchSelectorElement(element);
  Level& level = pending.back();
  switch (match.kind) {
    case SelectorElement::Kind::kName:
      level.emplace_back(match.name);
      return kIviCSuccess;
    case SelectorElement::Kind::kRange:
      return AppendRange(errors, match, level, rangesAllowed);
    case SelectorElement::Kind::kInvalid:
      break;
  }
  return Fail(errors, kIviCBadlyFormedSelector, kBadlyFormedText);
}

std::int32_t CIviCRepCapSelector::AppendRange(SelectorErrorSink& errors,
                                              const SelectorElement& range, Level& level,
                                              bool rangesAllowed) {
  if (!rangesAllowed) return Fail(errors, kIviCBadlyFormedSelector, kBadlyFormedText);
  const std::int64_t first = ParseNumber(range.firstNumber);
  const std::int64_t last = ParseNumber(range.secondNumber);
  // The second prefix may be a shorter head of the first: ch1-c3 reads as ch1-ch3.
  const std::string_view head = range.fromFirstPrefix.substr(0, range.secondPrefix.size());
  // last < first is tested before the unsigned cast, where a negative difference would wrap. A
  // range adds last - first + 1 names, hence >=: on an empty level 1 to 1000 passes and 1 to 1001
  // is refused.
  if (first < 0 || last < 0 || !EqualIgnoringCase(range.secondPrefix, head) || last < first ||
      static_cast<std::uint64_t>(last - first) + level.size() >= kMaxNames) {
    return Fail(errors, kIviCInvalidRange, kInvalidRangeText);
  }
  const std::string prefix(range.firstPrefix);
  for (std::int64_t j = first; j <= last; ++j) level.push_back(prefix + std::to_string(j));
  return kIviCSuccess;
}

std::int32_t CIviCRepCapSelector::CommitLevels(SelectorErrorSink& errors, PendingLevels& pending) {
  // The first committed path fixes the number of levels. "CH1,CH2:x" fails: CH1 has one level,
  // CH2:x has two.
  if (!entries_.empty() && pending.size() != entries_.front().size()) {
    return Fail(errors, kIviCInvalidLevels, kInvalidLevelsText);
  }
  // This check keeps entries_ at kMaxNames or below, so the subtraction cannot wrap. With 600
  // paths present, 500 more are refused before any is built.
  if (ExpansionSize(pending, kMaxNames) > kMaxNames - entries_.size()) {
    return Fail(errors, kIviCInvalidRange, kInvalidRangeText);
  }
  ExpandLevels(pending, 0, 0);
  return kIviCSuccess;
}

// The cartesian product of pending[level..], appended as entries whose names at
// positions below depth are filled by the caller. Walked as an odometer rather than by
// recursion, so that a selector of very many levels cannot exhaust the stack.
void CIviCRepCapSelector::ExpandLevels(const PendingLevels& pending, std::size_t level,
                                       std::size_t depth) {
  const std::size_t levels = pending.size() - level;
  if (levels == 0) return;
  for (std::size_t i = level; i < pending.size(); ++i) {
    // An empty level leaves nothing to combine, and the loop below would read its element 0.
    if (pending[i].empty()) return;
  }
  std::vector<std::size_t> position(levels, 0);
  for (;;) {
    Entry entry(depth + levels);
    for (std::size_t i = 0; i < levels; ++i) entry[depth + i] = pending[level + i][position[i]];
    entries_.push_back(std::move(entry));
    // The last level advances fastest; a position that reaches its level's size returns to 0 and
    // carries to the left. i is 0 once the first level has wrapped too. [CH1,CH2]:[x,y] gives
    // CH1:x, CH1:y, CH2:x, CH2:y.
    std::size_t i = levels;
    while (i > 0 && ++position[i - 1] == pending[level + i - 1].size()) position[--i] = 0;
    if (i == 0) return;
  }
}

std::int32_t CIviCRepCapSelector::CheckUnique(SelectorErrorSink& errors) {
  std::unordered_set<std::string> seen;
  for (const Entry& entry : entries_) {
    std::string joined;
    // The ':' after each name keeps the paths a, bc and ab, c apart. Names are compared with their
    // case, unlike range prefixes.
    for (const std::string& name : entry) joined.append(name).push_back(':');
    if (!seen.insert(std::move(joined)).second) {
      return Fail(errors, kIviCBadlyFormedSelector, kBadlyFormedText);
    }
  }
  return kIviCSuccess;
}

std::int32_t CIviCRepCapSelector::Fail(SelectorErrorSink& errors, std::int32_t status,
                                       const char* text) {
  // A failed selector must not leave a partial list behind.
  entries_.clear();
  std::int32_t recorded = errors.Record(status, text);
  // If recording itself fails, the recorder's status replaces the parse error.
  return recorded != kIviCSuccess ? recorded : status;
}
