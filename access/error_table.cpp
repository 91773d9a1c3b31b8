/*
 * Searches the tables row by row from the top, so the first of two equal codes wins, and falls
 * back from family table to class table to the sentinel's text.
 */
#include "access/error_table.h"

#include <cstddef>

namespace {

// The first row with the code, or null; the sentinel is never compared.
template <std::size_t N>
const ErrorTableRow* FindRow(const ErrorTableRow (&table)[N], std::int32_t code) {
  // With 81 elements, i runs from 0 to 79 and stops short of the sentinel at 80.
  for (std::size_t i = 0; i + 1 < N; ++i) {
    if (table[i].code == code) return &table[i];
  }
  return nullptr;
}

}  // namespace

const char* LookupErrorMessage(std::int32_t code) {
  if (const ErrorTableRow* row = FindRow(FamilyErrorTable, code)) return row->text;
  return LookupClassErrorMessage(code);
}

const char* LookupClassErrorMessage(std::int32_t code) {
  const ErrorTableRow* row = FindRow(ClassErrorTable, code);
  return row != nullptr ? row->text : ClassErrorTable[kClassErrorRowCount].text;
}

bool IsClassErrorCode(std::int32_t code) { return FindRow(ClassErrorTable, code) != nullptr; }
