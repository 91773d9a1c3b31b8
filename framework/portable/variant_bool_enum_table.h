// The enumeration converters of this driver: only VARIANT_BOOL has command texts
// ("1, ON" and "0, OFF"); the driver's own enumerations pass to the card unchanged.
#pragma once

#include <cstdint>
#include <string>

#include "framework/portable/enum_command_converter.h"

// The VARIANT_BOOL converter: 1 and -1 format as "1, ON", 0 as "0, OFF"; "1, ON" parses to
// -1 (VARIANT_TRUE) and "0, OFF" to 0. Built once, on first use.
const IEnumCommandConverter& VariantBoolEnumTable();

// The converter of a type name ("VARIANT_BOOL" in any case); null for every other name.
const IEnumCommandConverter* GetEnumCommandConverter(const std::string& typeName);

// An instrument's boolean response for a model; false when it is not recognised.
bool ParseBoolResponse(const std::string& model, const std::string& text, std::int16_t* value);
