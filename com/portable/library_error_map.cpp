#include "com/portable/library_error_map.h"

namespace {

constexpr std::int32_t Code(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }

}  // namespace

// In this order; the first row (success) is never looked up, since a record with code 0
// is reported as success before any row is read.
const LibraryErrorRow LibraryErrorMap[] = {
    {Code(0x00000000), 0x00, 0},
    {Code(0x80047061), 0x1E, 0},  // The driver is already initialized.
    {Code(0x8004704B), 0x12, 1},  // The '%1' name in the option string is unknown.
    {Code(0x8004704C), 0x13, 1},  // The '%1' value in the option string is unknown.
    {Code(0x80047066), 0x23, 0},  // The repeated capability selector is badly-formed.
    {Code(0x80047062), 0x1F, 0},  // The simulation state cannot be changed.
    {Code(0x80047002), 0x04, 0},  // Cannot open file.
    {Code(0x80047000), 0x02, 0},  // Unrecoverable failure.
    {Code(0x80047044), 0x0F, 0},  // A channel name is required.
    {Code(0x8004705B), 0x18, 0},  // File not found.
    {Code(0x8004705E), 0x1B, 0},  // Instrument ID query failed.
    {Code(0x80047001), 0x03, 0},  // Instrument error detected. ...
    {Code(0x8004705C), 0x19, 0},  // Invalid file format.
    {Code(0x80047063), 0x20, 1},  // The number of levels in the selector is not valid ...
    {Code(0x8004700B), 0x07, 0},  // The path name is invalid.
    {Code(0x80047064), 0x21, 2},  // The range '%1' is not valid for the repeated capability '%2'.
    {Code(0x80047010), 0x08, 3},  // Invalid value '%1' for method '%2', parameter '%3'.
    {Code(0x80047011), 0x09, 1},  // Does not support this class-compliant feature: method '%1'.
    {Code(0x80047049), 0x10, 0},  // The option string is missing an option name.
    {Code(0x8004704A), 0x11, 0},  // The option string is missing an option value.
    {Code(0x8004701D), 0x0C, 0},  // A connection to the instrument has not been established.
    {Code(0x80047058), 0x16, 2},  // Null pointer passed for method '%1', parameter '%2'.
    {Code(0x80047057), 0x15, 0},  // Operation in progress.
    {Code(0x80047056), 0x14, 0},  // Could not allocate necessary memory.
    {Code(0x80047012), 0x0A, 1},  // Does not support this class-compliant feature: property '%1'.
    {Code(0x80047003), 0x05, 0},  // Error reading file.
    {Code(0x8004705F), 0x1C, 0},  // Instrument reset failed.
    {Code(0x80047060), 0x1D, 0},  // Unknown resource.
    {Code(0x8004705D), 0x1A, 0},  // The instrument status is not available.
    {Code(0x80047023), 0x0E, 0},  // Too many files are opened.
    {Code(0x80047059), 0x17, 0},  // Unexpected response from the instrument.
    {Code(0x80047020), 0x0D, 0},  // Unknown channel name.
    {Code(0x80047065), 0x22, 0},  // Unknown name in selector.
    {Code(0x80047067), 0x24, 0},  // Unknown physical repeated capability selector.
    {Code(0x80047013), 0x0B, 3},  // ... Enumeration value '%1' passed as the value for ...
    {Code(0x80047004), 0x06, 0},  // Error writing file.
    {Code(0x00047068), 0x28, 0},  // Error query is not supported by this instrument.
    {Code(0x00047065), 0x25, 0},  // ID Query is not supported by this instrument.
    {Code(0x00047066), 0x26, 0},  // Reset is not supported by this instrument.
    {Code(0x00047069), 0x29, 0},  // Firmware revision query is not supported by this instrument.
    {Code(0x00047067), 0x27, 0},  // Self test is not supported by this instrument.
    {kEndOfMap, 0, 0},
};

const LibraryErrorRow DriverErrorMap[] = {
    {kEndOfMap, 0, 0},
};

const LibraryErrorRow* FindLibraryErrorRow(const LibraryErrorRow* map, std::int32_t code) {
  for (const LibraryErrorRow* row = map; row->code != kEndOfMap; ++row) {
    if (row->code == code) return row;
  }
  return nullptr;
}
