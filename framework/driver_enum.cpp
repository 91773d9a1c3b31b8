// The driver's enumeration formatter: values to command texts of the current model and
// back, through the converter of the named type (only VARIANT_BOOL has one here).
#include "framework/driver.h"
#include "framework/portable/variant_bool_enum_table.h"

namespace {

// With no reporter the caller still gets a failure code, but no error text goes with it.
HRESULT Unexpected(IErrorReporter* reporter, const std::string& extra) {
  return reporter ? reporter->ReportUnexpectedResponse(extra) : E_UNEXPECTED;
}

}  // namespace

HRESULT CDriver::FormatEnumValue(const std::string& typeName, std::int32_t value, std::string* text) {
  if (text == nullptr) return E_POINTER;
  IErrorReporter* reporter = GetErrorReporter();
  const IEnumCommandConverter* converter = GetEnumCommandConverter(typeName);
  // A missing converter means an unknown type name. It is reported as an unrecoverable failure,
  // apart from a value that the converter rejects.
  if (converter == nullptr) {
    const std::string extra = "Unrecognized enum name '" + typeName + "'.";
    return reporter ? reporter->ReportUnrecoverableFailure(extra) : E_UNEXPECTED;
  }
  // A false result becomes an invalid-value error for the method in progress, under the fixed
  // parameter name nVal, whatever the caller's own parameter is called.
  if (converter->Format(GetInstrumentModel(), value, text)) return S_OK;
  return reporter ? reporter->ReportInvalidValue_CurrentMethod("nVal", value, "%d", "") : E_UNEXPECTED;
}

HRESULT CDriver::ParseEnumValue(const std::string& typeName, const std::string& text, std::int32_t* value) {
  if (value == nullptr) return E_POINTER;
  IErrorReporter* reporter = GetErrorReporter();
  const IEnumCommandConverter* converter = GetEnumCommandConverter(typeName);
  if (converter == nullptr) {
    const std::string extra = "Unrecognized enum name '" + typeName + "'.";
    return reporter ? reporter->ReportUnrecoverableFailure(extra) : E_UNEXPECTED;
  }
  // Text that does not parse counts as an unexpected response, where FormatEnumValue reports an
  // invalid value.
  if (converter->Parse(GetInstrumentModel(), text, value)) return S_OK;
  return Unexpected(reporter, "Unexpected value '" + text + "' for enum '" + typeName + "'.");
}

// An unknown type name is no error here: the length is 0 and the result S_OK, so a caller must
// test the length to notice it.
HRESULT CDriver::GetEnumCommandLength(const std::string& typeName, std::int32_t* length) {
  if (length == nullptr) return E_POINTER;
  const IEnumCommandConverter* converter = GetEnumCommandConverter(typeName);
  *length = converter ? converter->GetMaxCommandLength() : 0;
  return S_OK;
}
