/*
 * Translates HRESULTs to driver statuses and statuses to texts, by exact match against one
 * constant table. Each row can feed two hash maps: the status map takes only rows that carry an
 * HRESULT, the message map takes every row. Each map is a function-local static filled by its
 * private constructor, so using one does not build the other. A new row therefore changes one or
 * both maps, and the kEntries constants in the header, 46 and 51 for the present rows, have to
 * follow it.
 */
#include "capi/portable/ivi_c_status_map.h"

#include <iterator>

namespace {

// One line of the table. The codes are unsigned because literals such as 0xBFFA0000 do not fit a
// signed 32-bit value and could not initialize one in braces.
struct StatusRow {
  bool mapsHresult;  // false: a status of the C layer's own, with a text only
  std::uint32_t hresult;
  std::uint32_t status;
  const char* text;
};

// The one table behind both lookups.
constexpr StatusRow kStatusRows[] = {
    {true, 0x00000000, 0x00000000, "Success."},
    {true, 0x80047000, 0xBFFA0000, "Failure cannot recover."},
    {true, 0x80047001, 0xBFFA0001, "Instrument error detected.  Use ErrorQuery() to determine the error(s)."},
    {true, 0x80047002, 0xBFFA0002, "Cannot open file."},
    {true, 0x80047003, 0xBFFA0003, "Error reading file."},
    {true, 0x80047004, 0xBFFA0004, "Error writing file."},
    {true, 0x8004700B, 0xBFFA000B, "The pathname is invalid."},
    {true, 0x80047010, 0xBFFA0010, "Invalid value (%1) for method %2, parameter %3."},
    {true, 0x80047011, 0xBFFA0011, "Does not support this class-compliant feature: method %1"},
    {true, 0x80047012, 0xBFFA0012, "Does not support this class-compliant feature: property %1."},
    {true, 0x80047013, 0xBFFA0013, "Does not support this class-compliant feature:  (enumeration) value %1 passed as the value for parameter %2 in method %3."},
    {true, 0x8004701D, 0xBFFA001D, "A connection to the instrument has not been established."},
    {true, 0x80047020, 0xBFFA0020, "Unknown channel name."},
    {true, 0x80047023, 0xBFFA0023, "Too many files are open."},
    {true, 0x80047044, 0xBFFA0044, "A channel name is required."},
    {true, 0x80047049, 0xBFFA0049, "The option string is missing an option name."},
    {true, 0x8004704A, 0xBFFA004A, "The option string is missing an option value."},
    {true, 0x8004704B, 0xBFFA004B, "The %1 name in the option string is unknown."},
    {true, 0x8004704C, 0xBFFA004C, "The %1 value in the option string is unknown."},
    {true, 0x80047056, 0xBFFA0056, "Could not allocate necessary memory."},
    {true, 0x80047057, 0xBFFA0057, "Operation in progress."},
    {true, 0x80047058, 0xBFFA0058, "Null pointer passed for method %1, parameter %2."},
    {true, 0x80047059, 0xBFFA0059, "Unexpected response from instrument."},
    {true, 0x8004705B, 0xBFFA005B, "File not found."},
    {true, 0x8004705C, 0xBFFA005C, "Invalid file format."},
    {true, 0x8004705D, 0xBFFA005D, "The instrument status is not available."},
    {true, 0x8004705E, 0xBFFA005E, "Instrument ID query failed."},
    {true, 0x8004705F, 0xBFFA005F, "Instrument reset failed."},
    {true, 0x80047060, 0xBFFA0060, "Unknown resource."},
    {true, 0x80047061, 0xBFFA0061, "The driver is already initialized."},
    {true, 0x80047062, 0xBFFA0062, "The simulation state cannot be changed."},
    {true, 0x80047063, 0xBFFA0063, "The number of levels in the selector is not valid for the %1 repeated capability."},
    {true, 0x80047064, 0xBFFA0064, "The range %1 is not valid for the repeated capability %2."},
    {true, 0x80047065, 0xBFFA0065, "Unknown name in selector."},
    {true, 0x80047066, 0xBFFA0066, "The repeated capability selector is badly-formed."},
    {true, 0x80047067, 0xBFFA0067, "Unknown physical repeated capability selector."},
    {true, 0x80044214, 0xBFFA4214, "I/O error."},
    {true, 0x80044215, 0xBFFA4215, "I/O timeout error."},
    {true, 0x80044216, 0xBFFA4216, "Instrument model does not support this feature."},
    {true, 0x80044001, 0xBFFA4001, "specific driver Exception."},
    {true, 0x80044218, 0xBFFA4218, "query status."},
    {true, 0x00047065, 0x3FFA0065, "ID Query is not supported by this instrument."},
    {true, 0x00047066, 0x3FFA0066, "Reset is not supported by this instrument."},
    {true, 0x00047067, 0x3FFA0067, "Self test is not supported by this instrument."},
    {true, 0x00047068, 0x3FFA0068, "Error query is not supported by this instrument."},
    {true, 0x00047069, 0x3FFA0069, "Firmware revision query is not supported by this instrument."},
    {false, 0, 0xBFFA000C, "Attribute ID not recognized."},
    {false, 0, 0xBFFA0015, "Wrong attribute accessor invoked for attribute type."},
    {false, 0, 0xBFFA000D, "Attribute is read-only."},
    {false, 0, 0xBFFA000E, "Attribute is write-only."},
    {false, 0, 0xBFFA1190, "Invalid session handle."},
};

// Keeps the bits and changes only the reading: 0xBFFA0000 becomes -1074135040, an error, while
// 0x3FFA0065 stays positive, a warning. Both maps use such signed keys, so callers can look up a
// status or HRESULT as they hold it.
std::int32_t Signed(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }

}  // namespace

const CIviCStatusMap& CIviCStatusMap::Instance() {
  static const CIviCStatusMap map;
  return map;
}

CIviCStatusMap::CIviCStatusMap() {
  for (const StatusRow& row : kStatusRows) {
    // Rows without an HRESULT hold 0 in that column, which is also the key of the success row, so
    // they must stay out of this map. emplace keeps the first entry for a key: a second row with
    // the same HRESULT would be dropped without notice, and Size() would fall short of the row
    // count.
    if (row.mapsHresult) map_.emplace(Signed(row.hresult), Signed(row.status));
  }
}

// An unlisted HRESULT gives false and leaves *status as it was, so the caller has to choose a
// status of its own. For example 0x80047020 gives 0xBFFA0020. The status pointer is written
// without a null check.
bool CIviCStatusMap::Lookup(std::int32_t hresult, std::int32_t* status) const {
  auto found = map_.find(hresult);
  if (found == map_.end()) return false;
  *status = found->second;
  return true;
}

const CIviCMessageMap& CIviCMessageMap::Instance() {
  static const CIviCMessageMap map;
  return map;
}

CIviCMessageMap::CIviCMessageMap() {
  // Rows of both kinds go in, so a status of the C layer's own, such as 0xBFFA000C, has a text
  // although no HRESULT leads to it. Statuses must be unique across the table, since the first
  // text for a status wins.
  for (const StatusRow& row : kStatusRows) map_.emplace(Signed(row.status), row.text);
}

// The pointer returned is to a string literal of the table: it stays valid while the module is
// loaded and must not be freed.
const char* CIviCMessageMap::Find(std::int32_t status) const {
  auto found = map_.find(status);
  return found == map_.end() ? nullptr : found->second;
}

const char* GetStatusMessage(std::int32_t status) {
  const char* text = CIviCMessageMap::Instance().Find(status);
  // Turns the null of Find into "", so the result can be copied or printed without a check. Code
  // that must tell an unknown status apart should call Find itself.
  return text != nullptr ? text : "";
}
