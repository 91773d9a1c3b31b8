// How a status of the instrument library becomes a driver error: a table of rows
// {library code, message id of the driver's message table, number of the exception's
// argument texts that fill the message}, ended by a row whose code is kEndOfMap.
//
// LibraryErrorMap holds the IVI class codes, which keep their HRESULT and get the
// driver's own text; DriverErrorMap holds the codes specific to this driver (none).
// Every other code (library, transport and card codes) has no row.
#pragma once

#include <cstdint>

struct LibraryErrorRow {
  std::int32_t code;
  std::int32_t messageId;
  std::int32_t argumentCount;
};

constexpr std::int32_t kEndOfMap = -1;

extern const LibraryErrorRow LibraryErrorMap[];
extern const LibraryErrorRow DriverErrorMap[];

// The first row of a map whose code is `code`, or null when the map has none before its
// end row.
const LibraryErrorRow* FindLibraryErrorRow(const LibraryErrorRow* map, std::int32_t code);
