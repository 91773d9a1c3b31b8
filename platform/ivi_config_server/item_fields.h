// Reading and writing the fields of the writable objects under the store's item lock, and
// the rules for what the store file can carry (a new value that breaks them is refused
// with E_INVALIDARG and the object keeps its value).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

enum class FieldRule {
  kText,       // no line break, no blanks at its ends
  kName,       // the same, not empty
  kKeyName,    // the same, and no "=" (the name stands in a key of the store file)
};

HRESULT GetItemText(const std::string& field, BSTR* out);
HRESULT PutItemText(std::string* field, BSTR value, FieldRule rule, const wchar_t* what);
HRESULT GetItemNumber(const std::int32_t& field, LONG* out);
HRESULT PutItemNumber(std::int32_t* field, LONG value);
