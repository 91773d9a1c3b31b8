// The store file of the IVI Configuration Server stand-in: a small text format of our own.
//
// One item per line; lines end in LF or CR LF, and a UTF-8 byte order mark at the start is
// passed over. Blanks (spaces, tabs) around items do not count. Empty lines and lines that
// start with "#" or ";" are comments.
//
//   [<Kind> <name>]        opens a section: DriverSession, LogicalName, HardwareAsset or
//                          SoftwareModule, with its name (the rest of the line)
//   <key> = <value>        a property of the section above it
//
//   DriverSession:  Cache, InterchangeCheck, QueryInstrStatus, RangeCheck, RecordCoercions,
//                   Simulate = true | false      (defaults true, false, false, true, false, false)
//                   DriverSetup = <the rest of the line>
//                   HardwareAsset = <name of a HardwareAsset section>
//                   SoftwareModule = <name of a SoftwareModule section>
//                   VirtualName <name> = <physical name> [<min>:<max>:<first physical index> ...]
//                   Setting <type> <name> = <value>
//   LogicalName:    Session = <name of a DriverSession section>
//   HardwareAsset:  IOResourceDescriptor = <text>
//   SoftwareModule: Prefix = <text>
//                   PhysicalName <name> = <repeated-capability name>
//                   Setting <type> <name> = <value>
//
// A Setting becomes a data component of the section's "Configurable Initial Settings": type
// Boolean (true or false), Integer (32-bit decimal), Real (decimal number) or String (text);
// any other type word gives a component of that type without a value. Kinds, keys, types
// and true/false are read without regard to case; names keep theirs and are matched
// exactly. Every name is unique within its kind (and a logical name is no session's name),
// every reference names a section of the file, and a single-valued key is given once.
#pragma once

#include <cstddef>
#include <string>

#include "platform/ivi_config_server/portable/config_store_data.h"

namespace config_store {

// Larger files are refused before they are read.
constexpr std::size_t kMaxStoreFileBytes = 1024 * 1024;

struct ParseError {
  std::size_t line = 0;  // 1-based; 0 for the file as a whole
  std::string reason;
};

// The store a file's text describes; false with the first error for any text that is not
// a well-formed store file (the store is then left empty).
bool ParseStoreFile(const std::string& text, ConfigStoreData* store, ParseError* error);

}  // namespace config_store
