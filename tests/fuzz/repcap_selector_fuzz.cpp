// Arbitrary selector texts through the repeated-capability selector, with ranges
// allowed and refused. Besides never reading out of range, a parse must end in one of
// the selector's statuses with exactly the record that status calls for, and a
// successful one must give unique paths of one depth, no more of them than the limit,
// each name a name the element rule allows; refusing ranges may turn a success into a
// failure but never change what a success selects.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "capi/portable/ivi_c_status.h"
#include "capi/portable/repcap_selector.h"

namespace {

class CountingSink : public SelectorErrorSink {
 public:
  std::int32_t Record(std::int32_t status, const char* text) override {
    statuses.push_back(status);
    texts.push_back(text);
    return 0;
  }
  std::vector<std::int32_t> statuses;
  std::vector<std::string> texts;
};

void Require(bool condition) {
  if (!condition) std::abort();
}

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '!';
}

std::string TextOf(std::int32_t status) {
  if (status == kIviCInvalidLevels) return CIviCRepCapSelector::kInvalidLevelsText;
  if (status == kIviCInvalidRange) return CIviCRepCapSelector::kInvalidRangeText;
  return CIviCRepCapSelector::kBadlyFormedText;
}

// Parses and checks; returns the joined paths on success.
bool ParseAndCheck(const std::string& text, bool ranges, std::vector<std::string>* paths) {
  CIviCRepCapSelector selector(text.c_str());
  CountingSink sink;
  const std::int32_t status = selector.Parse(sink, ranges);
  if (status == kIviCError) {
    Require(sink.statuses.empty());
    return false;
  }
  if (status != kIviCSuccess) {
    Require(status == kIviCInvalidLevels || status == kIviCInvalidRange || status == kIviCBadlyFormedSelector);
    Require(sink.statuses.size() == 1 && sink.statuses[0] == status && sink.texts[0] == TextOf(status));
    return false;
  }
  Require(sink.statuses.empty());
  const auto& entries = selector.Entries();
  Require(entries.size() <= CIviCRepCapSelector::kMaxNames);
  std::set<std::string> unique;
  for (const auto& entry : entries) {
    Require(!entry.empty() && entry.size() == entries.front().size());
    std::string joined;
    for (const std::string& name : entry) {
      for (char c : name) Require(IsNameChar(c));
      Require(!name.empty() || text.empty());
      joined += name + ":";
    }
    Require(unique.insert(joined).second);
    paths->push_back(joined);
  }
  Require(selector.Parse(sink, !ranges) == kIviCSuccess && sink.statuses.empty());
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find('\0') != std::string::npos) return 0;  // C callers cannot pass one
  std::vector<std::string> withRanges;
  std::vector<std::string> withoutRanges;
  const bool allowed = ParseAndCheck(text, true, &withRanges);
  const bool refused = ParseAndCheck(text, false, &withoutRanges);
  if (refused) Require(allowed && withRanges == withoutRanges);
  return 0;
}
