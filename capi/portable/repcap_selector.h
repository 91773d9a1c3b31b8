// A repeated-capability selector for one call: text such as "CH1", "CH1,CH3",
// "CH1-CH4" or "[CH1,CH2]:[x,y]" parsed into an ordered list of paths, each path one
// name per level. Levels are separated by ":", paths by ",", a bracketed level holds
// alternatives of one level, and the paths of the selector are the cartesian product
// of each path's levels, the first level varying slowest.
//
// Limits of our own: range numbers must fit a signed 32-bit value, and a selector
// may name at most kMaxNames paths (a range at most kMaxNames names); larger ones are
// refused as invalid ranges before anything is allocated for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Where a selector records its errors: the session's error record in the C layer.
class SelectorErrorSink {
 public:
  virtual ~SelectorErrorSink() = default;
  // Records status and text; returns the recorder's own status (0 when it worked).
  virtual std::int32_t Record(std::int32_t status, const char* text) = 0;
};

class CIviCRepCapSelector {
 public:
  using Level = std::vector<std::string>;
  using Entry = std::vector<std::string>;  // one name per level
  using PendingLevels = std::vector<Level>;

  static constexpr std::size_t kMaxNames = 1000;

  static constexpr const char* kBadlyFormedText =
      "The repeated capability selector is badly-formed.";
  static constexpr const char* kInvalidLevelsText =
      "Invalid or inconsistent number of levels specified in repeated capability selector.";
  static constexpr const char* kInvalidRangeText =
      "Invalid range specified in repeated capability selector.";

  explicit CIviCRepCapSelector(const char* text);  // null reads as ""

  // 0, or the status of the first error (recorded in errors); VI_ERROR without a
  // record for a selector of colons only. A second call returns 0 at once.
  std::int32_t Parse(SelectorErrorSink& errors, bool rangesAllowed);

  // The selected paths, in selector order; meaningful after a successful Parse.
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  std::int32_t ParseLevel(SelectorErrorSink& errors, std::string_view levelText,
                          PendingLevels& pending, bool rangesAllowed);
  std::int32_t ParseElement(SelectorErrorSink& errors, std::string_view element, bool bracketed,
                            std::size_t index, PendingLevels& pending, bool rangesAllowed);
  std::int32_t AppendRange(SelectorErrorSink& errors, const struct SelectorElement& range,
                           Level& level, bool rangesAllowed);
  std::int32_t CommitLevels(SelectorErrorSink& errors, PendingLevels& pending);
  void ExpandLevels(const PendingLevels& pending, std::size_t level, std::size_t depth);
  std::int32_t CheckUnique(SelectorErrorSink& errors);
  std::int32_t Fail(SelectorErrorSink& errors, std::int32_t status, const char* text);

  std::string text_;
  std::vector<Entry> entries_;
  bool parsed_ = false;
};
