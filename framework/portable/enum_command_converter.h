// Conversion between the values of one enumeration type and the command texts of the
// current instrument model, through one table per model or family.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>

#include "framework/portable/enum_command.h"
#include "framework/portable/model_based_map.h"

class IEnumCommandConverter {
 public:
  virtual ~IEnumCommandConverter() = default;
  // The text of a value for the model; false when the model has no table or the value no text.
  virtual bool Format(const std::string& model, std::int32_t value, std::string* text) const = 0;
  // The value of a response text (blanks at both ends ignored, otherwise exact and
  // case-sensitive); *value is written only on success.
  virtual bool Parse(const std::string& model, const std::string& text, std::int32_t* value) const = 0;
  // The longest command text of all tables, 0 when there are none.
  virtual std::int32_t GetMaxCommandLength() const = 0;
};

template <class T>
class CEnumCommandConverter : public IEnumCommandConverter {
 public:
  explicit CEnumCommandConverter(std::initializer_list<CEnumCommand<T>*> tables) {
    map_.Add(tables);
    for (const auto& table : map_.Tables()) {
      maxLength_ = std::max<std::int32_t>(maxLength_, static_cast<std::int32_t>(table->LongestText()));
    }
  }

  bool Format(const std::string& model, std::int32_t value, std::string* text) const override {
    const CEnumCommand<T>* table = map_.Lookup(model);
    if (table == nullptr || text == nullptr) return false;
    // A value the type cannot hold has no text (it must not wrap onto one that has).
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) return false;
    return table->FindText(static_cast<T>(value), text);
  }

  bool Parse(const std::string& model, const std::string& text, std::int32_t* value) const override {
    const CEnumCommand<T>* table = map_.Lookup(model);
    if (table == nullptr || value == nullptr) return false;
    T found{};
    if (!table->FindValue(Trim(text), &found)) return false;
    *value = found;
    return true;
  }

  std::int32_t GetMaxCommandLength() const override { return maxLength_; }

 private:
  static std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
  }

  CModelBasedMap<CEnumCommand<T>> map_;
  std::int32_t maxLength_ = 0;
};
