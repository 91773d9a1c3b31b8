// Operation codes that every module and the mainframe understand. A reply
// carries the bitwise complement of its request's code (StackReplyCode).
#pragma once

#include <cstdint>

constexpr std::int32_t StackReplyCode(std::int32_t opcode) { return ~opcode; }

constexpr std::int32_t OpModuleOpen = 0x7FFF0001;
constexpr std::int32_t OpModuleClose = 0x7FFF0002;
constexpr std::int32_t OpModuleType = 0x7FFF0003;
constexpr std::int32_t OpModuleSerial = 0x7FFF0005;
constexpr std::int32_t OpModuleModel = 0x7FFF0006;
constexpr std::int32_t OpModuleFlag = 0x7FFF0007;
constexpr std::int32_t OpErrorQuery = 0x7FFF000A;
constexpr std::int32_t OpErrorCount = 0x7FFF000C;
constexpr std::int32_t OpModuleReset = 0x7FFF000F;
constexpr std::int32_t OpSelfTest = 0x7FFF0010;
constexpr std::int32_t OpMainframeFirmware = 0x00000001;
constexpr std::int32_t OpMainframeModel = 0x0000000C;
