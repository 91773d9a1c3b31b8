// One model's (or family's) command texts of an enumeration type: value -> the first text
// of its entry, and every text -> value; where two entries share a value or a text, the
// later entry wins.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "framework/portable/model_based_type.h"

template <class T>
struct EnumCommandEntry {
  T value;
  std::vector<std::string> texts;
};

template <class T>
class CEnumCommand : public CModelBasedType {
 public:
  CEnumCommand(std::string modelOrFamily, std::initializer_list<EnumCommandEntry<T>> entries)
      : CModelBasedType(std::move(modelOrFamily)) {
    for (const EnumCommandEntry<T>& entry : entries) {
      textOfValue_[entry.value] = entry.texts.empty() ? std::string() : entry.texts.front();
      for (const std::string& text : entry.texts) valueOfText_[text] = entry.value;
    }
  }

  bool FindText(T value, std::string* text) const {
    const auto found = textOfValue_.find(value);
    if (found == textOfValue_.end()) return false;
    *text = found->second;
    return true;
  }
  bool FindValue(const std::string& text, T* value) const {
    const auto found = valueOfText_.find(text);
    if (found == valueOfText_.end()) return false;
    *value = found->second;
    return true;
  }
  std::size_t LongestText() const {
    std::size_t longest = 0;
    for (const auto& entry : valueOfText_) longest = std::max(longest, entry.first.size());
    return longest;
  }

 private:
  std::map<T, std::string> textOfValue_;
  std::map<std::string, T> valueOfText_;
};
