#include "framework/portable/variant_bool_enum_table.h"

#include <cctype>

namespace {

bool EqualsNoCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return i == a.size() && b[i] == '\0';
}

}  // namespace

const IEnumCommandConverter& VariantBoolEnumTable() {
  static const CEnumCommandConverter<std::int16_t> converter(
      {new CEnumCommand<std::int16_t>("", {{1, {"1, ON"}}, {-1, {"1, ON"}}, {0, {"0, OFF"}}}), nullptr});
  return converter;
}

const IEnumCommandConverter* GetEnumCommandConverter(const std::string& typeName) {
  return EqualsNoCase(typeName, "VARIANT_BOOL") ? &VariantBoolEnumTable() : nullptr;
}

bool ParseBoolResponse(const std::string& model, const std::string& text, std::int16_t* value) {
  std::int32_t parsed = 0;
  if (!VariantBoolEnumTable().Parse(model, text, &parsed)) return false;
  *value = static_cast<std::int16_t>(parsed);
  return true;
}
