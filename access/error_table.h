// The library's status message tables and their lookups.
// Each table is a constant array of {code, text} rows closed by a sentinel row whose
// text answers every code the table lacks. Texts hold at most three "%s" placeholders
// and no other conversion; they are filled by literal substitution, never by printf.
#pragma once

#include <cstddef>
#include <cstdint>

struct ErrorTableRow {
  std::int32_t code;
  const char* text;
};

// Library, transport, instrument-server and module codes: 519 rows and the sentinel.
constexpr std::size_t kFamilyErrorRowCount = 519;
extern const ErrorTableRow FamilyErrorTable[kFamilyErrorRowCount + 1];

// Success, the "Driver error code" wrapper and the IVI codes: 80 rows and the sentinel.
constexpr std::size_t kClassErrorRowCount = 80;
extern const ErrorTableRow ClassErrorTable[kClassErrorRowCount + 1];

// The sentinel's text; the sentinel's own code is never compared.
constexpr const char* kUndefinedErrorText = "(undefined error)";

// Text of the code from FamilyErrorTable, else ClassErrorTable, else "(undefined error)".
const char* LookupErrorMessage(std::int32_t code);

// Text of the code from ClassErrorTable only, else "(undefined error)".
const char* LookupClassErrorMessage(std::int32_t code);

// Whether ClassErrorTable has a row for the code (0 included).
bool IsClassErrorCode(std::int32_t code);
