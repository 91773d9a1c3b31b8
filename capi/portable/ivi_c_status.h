// The C layer's own statuses. ViStatus values are signed 32-bit: negative errors,
// positive warnings; the hexadecimal literals are the values C callers see.
#pragma once

#include <cstdint>

constexpr std::int32_t IviCStatus(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }

constexpr std::int32_t kIviCSuccess = 0;
constexpr std::int32_t kIviCError = IviCStatus(0x80000000);  // VI_ERROR

// Errors are this base plus the low 16 bits of the HRESULT they stand for.
constexpr std::int32_t kIviCErrorBase = IviCStatus(0xBFFA0000);

constexpr std::int32_t kIviCFailure = IviCStatus(0xBFFA0000);  // with the bridge's fixed texts
constexpr std::int32_t kIviCAttributeNotRecognized = IviCStatus(0xBFFA000C);
constexpr std::int32_t kIviCAttributeReadOnly = IviCStatus(0xBFFA000D);
constexpr std::int32_t kIviCAttributeWriteOnly = IviCStatus(0xBFFA000E);
constexpr std::int32_t kIviCWrongAttributeType = IviCStatus(0xBFFA0015);
constexpr std::int32_t kIviCNullPointer = IviCStatus(0xBFFA0058);
constexpr std::int32_t kIviCInvalidLevels = IviCStatus(0xBFFA0063);
constexpr std::int32_t kIviCInvalidRange = IviCStatus(0xBFFA0064);
constexpr std::int32_t kIviCBadlyFormedSelector = IviCStatus(0xBFFA0066);

// A status the caller can go on from: success or a warning.
constexpr bool IviCSucceeded(std::int32_t status) { return status >= 0; }
