/*
 * Builds the single converter behind the driver's boolean command texts, looks it up by type name
 * and parses instrument responses with it.
 */
#include "framework/portable/variant_bool_enum_table.h"

#include "framework/portable/ascii_text.h"

const IEnumCommandConverter& VariantBoolEnumTable() {
  static const CEnumCommandConverter<std::int16_t> converter(
      {new CEnumCommand<std::int16_t>("", {{1, {"1, ON"}}, {-1, {"1, ON"}}, {0, {"0, OFF"}}}), nullptr});
  return converter;
}

const IEnumCommandConverter* GetEnumCommandConverter(const std::string& typeName) {
  return EqualsNoCase(typeName, "VARIANT_BOOL") ? &VariantBoolEnumTable() : nullptr;
}

bool ParseBoolResponse(const std::string& model, const std::string& text, std::int16_t* value) {
  // Parse works in 32 bits, so the result is narrowed afterwards; on failure *value is left
  // untouched.
  std::int32_t parsed = 0;
  if (!VariantBoolEnumTable().Parse(model, text, &parsed)) return false;
  *value = static_cast<std::int16_t>(parsed);
  return true;
}
