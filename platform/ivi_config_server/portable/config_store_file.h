// The store file of the IVI Configuration Server stand-in: a small text format of our own.
//
// One item per line; lines end in LF or CR LF, and a UTF-8 byte order mark at the start is
// passed over. Blanks (spaces, tabs) around items do not count. Empty lines and lines that
// start with "#" or ";" are comments.
//
//   [<Kind> <name>]        opens a section: DriverSession, LogicalName, HardwareAsset,
//                          SoftwareModule or PublishedAPI, with its name (the rest of the line)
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
//   SoftwareModule: Prefix, ProgID, Description, ModulePath32, ModulePath64,
//                   AssemblyQualifiedClassName, SupportedInstrumentModels = <text>
//                   PublishedAPI <name> = <major>.<minor> <type>   (a PublishedAPI section's)
//                   PhysicalName <name> = <repeated-capability name>
//                   PhysicalRange <name> = <min>:<max>    (of the PhysicalName above it)
//                   PhysicalName.<n> <name> = ...   a name inside the last PhysicalName of
//                   PhysicalRange.<n> <name> = ...  level n - 1; a range of the last one of
//                                                   level n (plain: level 1; n up to 8)
//                   Setting <type> <name> = <value>
//   PublishedAPI:   MajorVersion, MinorVersion = <32-bit decimal> (default 0); Type = <text>
//
// A Setting becomes a data component of the section's "Configurable Initial Settings": type
// Boolean (true or false), Integer (32-bit decimal), Real (decimal number) or String (text);
// any other type word gives a component of that type without a value. Kinds, keys, types
// and true/false are read without regard to case; names keep theirs and are matched
// exactly. Every name is unique within its kind (and a logical name is no session's name;
// published APIs are unique by name, versions and type together; physical names and
// ranges within what holds them), every reference names a section of the file, and a
// single-valued key is given once. The one exception: a session's SoftwareModule may name
// a module the file no longer holds (sessions outlive the module they name).
#pragma once

#include <cstddef>
#include <string>

#include "platform/ivi_config_server/portable/config_store_data.h"

namespace config_store {

// Larger files are refused before they are read.
constexpr std::size_t kMaxStoreFileBytes = 1024 * 1024;
// Physical names nest at most this deep.
constexpr std::size_t kMaxPhysicalNameDepth = 8;

struct ParseError {
  std::size_t line = 0;  // 1-based; 0 for the file as a whole
  std::string reason;
};

// The store a file's text describes; false with the first error for any text that is not
// a well-formed store file (the store is then left empty).
bool ParseStoreFile(const std::string& text, ConfigStoreData* store, ParseError* error);

}  // namespace config_store
