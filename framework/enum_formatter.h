// Enumeration values to instrument command texts and back, for the current model; offered
// by the driver object to a message-based I/O object.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class IEnumFormatter {
 public:
  // typeName names the enumeration type (e.g. "VARIANT_BOOL").
  virtual HRESULT FormatEnumValue(const std::string& typeName, std::int32_t value,
                                  std::string* text) = 0;
  virtual HRESULT ParseEnumValue(const std::string& typeName, const std::string& text,
                                 std::int32_t* value) = 0;
  // The longest command text of the type's converter; 0 when it has none.
  virtual HRESULT GetEnumCommandLength(const std::string& typeName, std::int32_t* length) = 0;

 protected:
  ~IEnumFormatter() = default;
};
