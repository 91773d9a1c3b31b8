// Named status codes of the access library and the layers above it.
// Every status is a signed 32-bit value: 0 success, negative an error, positive a
// warning. The hexadecimal literals are the codes as the card, the transport and the
// IVI class definitions give them; StatusCode() turns such a literal into the signed
// value the code passes around (two's complement, as every supported compiler does).
// Transport codes (0xBAADxxxx) live with the transport.
#pragma once

#include <cstdint>

// Reinterprets an unsigned literal as the signed number that callers test, keeping all 32 bits.
// Bit 31 decides the kind: 0xFFFF4001 becomes -49151, an error, while 0x00047065 becomes 290917, a
// warning. The constants below are grouped in blocks by their upper digits, so the literal shows
// which group a status belongs to. Casting a status back to unsigned restores the literal, which
// is how LayerCall in the benchmarks prints it with %08X.
constexpr std::int32_t StatusCode(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }

// A test for failure has to be status < 0. Comparing with != kSuccess would also reject the
// warnings, which are positive.
constexpr std::int32_t kSuccess = 0;

// IVI inherent-capability codes (texts in ClassErrorTable).
constexpr std::int32_t kIviDriverErrorWrapper = StatusCode(0x80044002);
// The numbers in this block have gaps, for example between 0x80047004 and 0x8004700B, so a code
// has to be looked up by its full value and not used as an index.
constexpr std::int32_t kIviCannotRecover = StatusCode(0x80047000);
constexpr std::int32_t kIviInstrumentStatus = StatusCode(0x80047001);
// TextLogFile::Open returns this when the C library gives it no file handle.
constexpr std::int32_t kIviCannotOpenFile = StatusCode(0x80047002);
constexpr std::int32_t kIviReadingFile = StatusCode(0x80047003);
// TextLogFile::WriteLine returns this when either the write or the flush after it fails.
constexpr std::int32_t kIviWritingFile = StatusCode(0x80047004);
constexpr std::int32_t kIviInvalidPathname = StatusCode(0x8004700B);
constexpr std::int32_t kIviInvalidValue = StatusCode(0x80047010);
constexpr std::int32_t kIviFunctionNotSupported = StatusCode(0x80047011);
constexpr std::int32_t kIviAttributeNotSupported = StatusCode(0x80047012);
constexpr std::int32_t kIviValueNotSupported = StatusCode(0x80047013);
constexpr std::int32_t kIviNotInitialized = StatusCode(0x8004701D);
constexpr std::int32_t kIviUnknownChannelName = StatusCode(0x80047020);
constexpr std::int32_t kIviTooManyOpenFiles = StatusCode(0x80047023);
constexpr std::int32_t kIviChannelNameRequired = StatusCode(0x80047044);
constexpr std::int32_t kIviMissingOptionName = StatusCode(0x80047049);
constexpr std::int32_t kIviMissingOptionValue = StatusCode(0x8004704A);
constexpr std::int32_t kIviBadOptionName = StatusCode(0x8004704B);
constexpr std::int32_t kIviBadOptionValue = StatusCode(0x8004704C);
constexpr std::int32_t kIviOutOfMemory = StatusCode(0x80047056);
constexpr std::int32_t kIviOperationPending = StatusCode(0x80047057);
// Null pointers have three codes: this one, kLibNullPointer (0xFFFF400E) and kRtdFwNullPointer
// (0x800B8001). A check against one does not catch the other two.
constexpr std::int32_t kIviNullPointer = StatusCode(0x80047058);
constexpr std::int32_t kIviUnexpectedResponse = StatusCode(0x80047059);
constexpr std::int32_t kIviFileNotFound = StatusCode(0x8004705B);
constexpr std::int32_t kIviInvalidFileFormat = StatusCode(0x8004705C);
constexpr std::int32_t kIviStatusNotAvailable = StatusCode(0x8004705D);
constexpr std::int32_t kIviIdQueryFailed = StatusCode(0x8004705E);
constexpr std::int32_t kIviResetFailed = StatusCode(0x8004705F);
constexpr std::int32_t kIviResourceUnknown = StatusCode(0x80047060);
constexpr std::int32_t kIviAlreadyInitialized = StatusCode(0x80047061);
constexpr std::int32_t kIviCannotChangeSimulation = StatusCode(0x80047062);
constexpr std::int32_t kIviInvalidNumberOfLevels = StatusCode(0x80047063);
constexpr std::int32_t kIviInvalidRange = StatusCode(0x80047064);
// This error and the two after it differ from the first three warnings below only in bit 31:
// 0x80047065 is this error, 0x00047065 is kIviWarnIdQueryNotSupported. Masking a status down to
// its low bits would mix them up.
constexpr std::int32_t kIviUnknownNameInSelector = StatusCode(0x80047065);
constexpr std::int32_t kIviBadlyFormedSelector = StatusCode(0x80047066);
constexpr std::int32_t kIviUnknownPhysicalSelector = StatusCode(0x80047067);

// IVI inherent-capability warnings.
constexpr std::int32_t kIviWarnIdQueryNotSupported = StatusCode(0x00047065);
constexpr std::int32_t kIviWarnResetNotSupported = StatusCode(0x00047066);
constexpr std::int32_t kIviWarnSelfTestNotSupported = StatusCode(0x00047067);
constexpr std::int32_t kIviWarnErrorQueryNotSupported = StatusCode(0x00047068);
constexpr std::int32_t kIviWarnRevisionQueryNotSupported = StatusCode(0x00047069);

// Library codes (texts in FamilyErrorTable).
constexpr std::int32_t kLibReadWriteOnlyAttribute = StatusCode(0xFFFF4001);
// The library errors lie just below zero and rise with the literal: this one is -49150, the one
// before it -49151.
constexpr std::int32_t kLibPropertyNotInitialized = StatusCode(0xFFFF4002);
constexpr std::int32_t kLibUnknownError = StatusCode(0xFFFF4003);
constexpr std::int32_t kLibDifferentAddresses = StatusCode(0xFFFF4004);
constexpr std::int32_t kLibUnknownModuleType = StatusCode(0xFFFF4005);
constexpr std::int32_t kLibDuplicateSlot = StatusCode(0xFFFF4006);
constexpr std::int32_t kLibSlotZero = StatusCode(0xFFFF4007);
constexpr std::int32_t kLibModuleNotAtSlot = StatusCode(0xFFFF4008);
// TextLogFile::Open does not return this code; its own failure to open a file is
// kIviCannotOpenFile.
constexpr std::int32_t kLibCannotOpenLog = StatusCode(0xFFFF4009);
constexpr std::int32_t kLibBadLogMode = StatusCode(0xFFFF400A);
constexpr std::int32_t kLibCannotConnect = StatusCode(0xFFFF400B);
// When TextLogFile::Open returns this, the file opened earlier stays open and unchanged.
constexpr std::int32_t kLibLogAlreadyOpen = StatusCode(0xFFFF400C);
constexpr std::int32_t kLibWriteReadOnlyAttribute = StatusCode(0xFFFF400D);
constexpr std::int32_t kLibNullPointer = StatusCode(0xFFFF400E);
constexpr std::int32_t kLibNotImplemented = StatusCode(0xFFFF400F);
constexpr std::int32_t kLibSimulationNeedsSlots = StatusCode(0xFFFF4010);
constexpr std::int32_t kLibNoSimulationVariable = StatusCode(0xFFFF4011);
// Writing to or flushing a closed TextLogFile gives this code, but closing it a second time gives
// kSuccess.
constexpr std::int32_t kLibLogNotOpen = StatusCode(0xFFFF4012);
constexpr std::int32_t kLibLoggingOff = StatusCode(0xFFFF4013);
constexpr std::int32_t kLibConfigModuleMismatch = StatusCode(0xFFFF4014);
constexpr std::int32_t kLibConfigMalformed = StatusCode(0xFFFF4015);
constexpr std::int32_t kLibConfigNotAvailable = StatusCode(0xFFFF4016);
constexpr std::int32_t kLibConfigVersion = StatusCode(0xFFFF4017);
constexpr std::int32_t kLibInterfaceNotAvailable = StatusCode(0xFFFF4018);
constexpr std::int32_t kLibModuleNotFound = StatusCode(0xFFFF4019);
constexpr std::int32_t kLibConfigMapInconsistent = StatusCode(0xFFFF401A);
constexpr std::int32_t kLibNotInSimulation = StatusCode(0xFFFF401B);
constexpr std::int32_t kLibInvalidConfigName = StatusCode(0xFFFF401C);
constexpr std::int32_t kLibVirtualInstrumentInconsistent = StatusCode(0xFFFF401D);
constexpr std::int32_t kLibIoError = StatusCode(0xFFFF401E);
constexpr std::int32_t kLibIoTimeout = StatusCode(0xFFFF401F);
// The numbering jumps here from 0xFFFF401F to 0xFFFF4024. Each value is written out in full, so
// adding or removing a constant never shifts the others.
constexpr std::int32_t kLibNoModules = StatusCode(0xFFFF4024);
constexpr std::int32_t kLibTriggersInconsistent = StatusCode(0xFFFF4025);
constexpr std::int32_t kLibTriggerInUse = StatusCode(0xFFFF4026);
constexpr std::int32_t kLibOutputTriggerNeeded = StatusCode(0xFFFF4027);
constexpr std::int32_t kLibErrorQueueOverflow = StatusCode(0xFFFF4028);
constexpr std::int32_t kLibOneSlotOnly = StatusCode(0xFFFF4029);
constexpr std::int32_t kLibResourceTooLong = StatusCode(0xFFFF402A);  // has no text of its own

// Library warnings.
constexpr std::int32_t kLibWarnCloseError = StatusCode(0x7FFF4001);
// The library warnings are library error patterns with bit 31 cleared, which makes them large
// positive numbers. 0x7FFF4002 is this warning and 0xFFFF4002 is kLibPropertyNotInitialized.
constexpr std::int32_t kLibWarnPartialData = StatusCode(0x7FFF4002);

// This card: codes the implementation layer raises itself.
constexpr std::int32_t kRtdUnknownChannelName = StatusCode(0x800B4001);
// Codes raised on the driver side start with 0x800B4, those from the firmware with 0x800B8, so the
// fifth hexadecimal digit tells who refused the request.
constexpr std::int32_t kRtdPresetCountOutOfRange = StatusCode(0x800B4002);
constexpr std::int32_t kRtdNoChannelReference = StatusCode(0x800B4003);

// This card: firmware codes, as reply statuses.
constexpr std::int32_t kRtdFwNullPointer = StatusCode(0x800B8001);
// Channel errors have separate codes as well: this one, kRtdUnknownChannelName and
// kIviUnknownChannelName are three different values.
constexpr std::int32_t kRtdFwInvalidChannel = StatusCode(0x800B8002);
constexpr std::int32_t kRtdFwInternalError = StatusCode(0x800B8003);
constexpr std::int32_t kRtdFwConfigParse = StatusCode(0x800B8004);
constexpr std::int32_t kRtdFwNoChannelEnabled = StatusCode(0x800B8005);
constexpr std::int32_t kRtdFwTriggerNotSoftware = StatusCode(0x800B8006);
constexpr std::int32_t kRtdFwAlreadyInitiated = StatusCode(0x800B8007);
constexpr std::int32_t kRtdFwOutOfMemory = StatusCode(0x800B8008);
constexpr std::int32_t kRtdFwInvalidCalibrationSlot = StatusCode(0x800B8009);
constexpr std::int32_t kRtdFwWrongPassword = StatusCode(0x800B800A);
constexpr std::int32_t kRtdFwCalibrationDataParse = StatusCode(0x800B800B);
constexpr std::int32_t kRtdFwInvalidCalibrationConstant = StatusCode(0x800B800C);
constexpr std::int32_t kRtdFwCalibrationFileParse = StatusCode(0x800B800D);
constexpr std::int32_t kRtdFwInvalidMode = StatusCode(0x800B800E);
constexpr std::int32_t kRtdFwNotInitiated = StatusCode(0x800B800F);
constexpr std::int32_t kRtdFwNotInCalibration = StatusCode(0x800B8010);
constexpr std::int32_t kRtdFwInvalidPresetCount = StatusCode(0x800B8011);
// The firmware block runs without a gap from 0x800B8001 to 0x800B8012. These values arrive in
// replies, so renumbering them on this side alone would match a reply to the wrong name or to
// none.
constexpr std::int32_t kRtdFwEnableBlocked = StatusCode(0x800B8012);
