// Status codes of the transport. Every transport call returns either a count
// (0 or more) or one of these negative codes; the error-message tables give
// their texts.
#pragma once

#include <cstdint>

namespace stack_detail {
// Builds the transport's status codes from unsigned bit patterns and tells whether a value is one
// of them. The conversion keeps the 32 bits and reads them as signed, so 0xBAAD0001 becomes
// -1163067391. Each code has its top bit set and is therefore negative, which lets one return
// value carry either a count or a failure. The range test at the end converts back to unsigned and
// has to be kept in step with the list.
constexpr std::int32_t Code(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }
}  // namespace stack_detail

// The fixed underlying type lets a code pass through the std::int32_t results of the transport
// calls without change, so callers can test for status < 0 before they compare with a single name.
enum StackErrorCode : std::int32_t {
  StackErrNotImplemented = stack_detail::Code(0xBAAD0001u),
  StackErrNoMemory = stack_detail::Code(0xBAAD0002u),
  StackErrInternal = stack_detail::Code(0xBAAD0003u),
  StackErrUnknownNetwork = stack_detail::Code(0xBAAD0004u),
  StackErrNotStarted = stack_detail::Code(0xBAAD0005u),
  StackErrNoSocketSupport = stack_detail::Code(0xBAAD0006u),
  StackErrTcpUnsupported = stack_detail::Code(0xBAAD0007u),
  StackErrAddressInUse = stack_detail::Code(0xBAAD0008u),
  StackErrAddressUnavailable = stack_detail::Code(0xBAAD0009u),
  StackErrOutOfResources = stack_detail::Code(0xBAAD000Au),
  StackErrNetworkDown = stack_detail::Code(0xBAAD000Bu),
  StackErrNetworkUnreachable = stack_detail::Code(0xBAAD000Cu),
  StackErrHostUnreachable = stack_detail::Code(0xBAAD000Du),
  StackErrAlreadyConnected = stack_detail::Code(0xBAAD000Eu),
  StackErrConnectionRefused = stack_detail::Code(0xBAAD000Fu),
  StackErrConnectTimedOut = stack_detail::Code(0xBAAD0010u),
  StackErrConnectionLost = stack_detail::Code(0xBAAD0011u),
  StackErrWouldBlock = stack_detail::Code(0xBAAD0012u),
  StackErrAlreadyInProgress = stack_detail::Code(0xBAAD0013u),
  StackErrInvalidCall = stack_detail::Code(0xBAAD0014u),
  StackErrNotSent = stack_detail::Code(0xBAAD0015u),
  StackErrPartlySent = stack_detail::Code(0xBAAD0016u),
  StackErrPartialMessagePending = stack_detail::Code(0xBAAD0017u),
  StackErrNoData = stack_detail::Code(0xBAAD0018u),
  StackErrNothingToDo = stack_detail::Code(0xBAAD0019u),
  StackErrTimeout = stack_detail::Code(0xBAAD001Au),
  StackErrCheckEachNode = stack_detail::Code(0xBAAD001Bu),
  StackErrDuplicateEntry = stack_detail::Code(0xBAAD001Cu),
  StackErrInvalidSession = stack_detail::Code(0xBAAD001Du),
  StackErrUnknownIndex = stack_detail::Code(0xBAAD001Eu),
  StackErrInvalidAddress = stack_detail::Code(0xBAAD001Fu),
  StackErrInvalidSocket = stack_detail::Code(0xBAAD0020u),
  StackErrInvalidBuffer = stack_detail::Code(0xBAAD0021u),
  StackErrDecodeFailed = stack_detail::Code(0xBAAD0022u),
  StackErrSizeUnsupported = stack_detail::Code(0xBAAD0023u),
  StackErrBadFormat = stack_detail::Code(0xBAAD0024u),
  StackErrBadResponse = stack_detail::Code(0xBAAD0025u),
  StackErrResponseMismatch = stack_detail::Code(0xBAAD0026u),
  StackErrInitOnly = stack_detail::Code(0xBAAD0027u),
  StackErrLockHeld = stack_detail::Code(0xBAAD0028u),
  StackErrLockNotHeld = stack_detail::Code(0xBAAD0029u),
  StackErrInvalidTime = stack_detail::Code(0xBAAD002Au),
  StackErrArrayTooLong = stack_detail::Code(0xBAAD002Bu),
  StackErrArgumentMismatch = stack_detail::Code(0xBAAD002Cu),
  StackErrPermissionDenied = stack_detail::Code(0xBAAD002Du),
  // This code lies outside the consecutive run, so the range test has to name it separately.
  StackErrNotSupported = stack_detail::Code(0xBAADF00Du),
};

// True for every transport code above (0xBAAD0001 to 0xBAAD002D, 0xBAADF00D).
constexpr bool IsStackErrorCode(std::int32_t code) {
  // As unsigned values the codes ascend from 0xBAAD0001, while 0 and positive counts stay at or
  // below 0x7FFFFFFF and fall under the range.
  const auto bits = static_cast<std::uint32_t>(code);
  // The upper bound is the last consecutive code; a code added after it is not recognised until
  // this bound is raised as well.
  return (bits >= 0xBAAD0001u && bits <= 0xBAAD002Du) || bits == 0xBAADF00Du;
}
