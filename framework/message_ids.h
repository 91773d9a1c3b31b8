// Ids of the driver's message table (resources/messages.mc). A COM-layer error is
// reported by one of these ids; the error reporter gives each its HRESULT and help
// context. Ids 0x25 to 0x29 are warnings: their HRESULTs have the success severity.
#pragma once

#include <cstdint>

using MessageId = std::uint32_t;

constexpr MessageId kMsgSuccess = 0x01;
constexpr MessageId kMsgUnrecoverableFailure = 0x02;
constexpr MessageId kMsgInstrumentError = 0x03;
constexpr MessageId kMsgCannotOpenFile = 0x04;
constexpr MessageId kMsgFileReadError = 0x05;
constexpr MessageId kMsgFileWriteError = 0x06;
constexpr MessageId kMsgInvalidPathName = 0x07;
constexpr MessageId kMsgInvalidValue = 0x08;              // %1 value, %2 method, %3 parameter
constexpr MessageId kMsgMethodNotSupported = 0x09;        // %1 method
constexpr MessageId kMsgPropertyNotSupported = 0x0A;      // %1 property
constexpr MessageId kMsgValueNotSupported = 0x0B;         // %1 value, %2 parameter, %3 method
constexpr MessageId kMsgNotInitialized = 0x0C;
constexpr MessageId kMsgUnknownChannelName = 0x0D;
constexpr MessageId kMsgTooManyOpenFiles = 0x0E;
constexpr MessageId kMsgChannelNameRequired = 0x0F;
constexpr MessageId kMsgMissingOptionName = 0x10;
constexpr MessageId kMsgMissingOptionValue = 0x11;
constexpr MessageId kMsgUnknownOptionName = 0x12;         // %1 name
constexpr MessageId kMsgUnknownOptionValue = 0x13;        // %1 value
constexpr MessageId kMsgOutOfMemory = 0x14;
constexpr MessageId kMsgOperationPending = 0x15;
constexpr MessageId kMsgNullPointer = 0x16;               // %1 method, %2 parameter
constexpr MessageId kMsgUnexpectedResponse = 0x17;
constexpr MessageId kMsgFileNotFound = 0x18;
constexpr MessageId kMsgInvalidFileFormat = 0x19;
constexpr MessageId kMsgStatusNotAvailable = 0x1A;
constexpr MessageId kMsgIdQueryFailed = 0x1B;
constexpr MessageId kMsgResetFailed = 0x1C;
constexpr MessageId kMsgUnknownResource = 0x1D;
constexpr MessageId kMsgAlreadyInitialized = 0x1E;
constexpr MessageId kMsgCannotChangeSimulation = 0x1F;
constexpr MessageId kMsgInvalidSelectorLevels = 0x20;     // %1 repeated capability
constexpr MessageId kMsgInvalidSelectorRange = 0x21;      // %1 range, %2 repeated capability
constexpr MessageId kMsgUnknownNameInSelector = 0x22;
constexpr MessageId kMsgBadlyFormedSelector = 0x23;
constexpr MessageId kMsgUnknownPhysicalName = 0x24;
constexpr MessageId kMsgIdQueryNotSupported = 0x25;       // warning
constexpr MessageId kMsgResetNotSupported = 0x26;         // warning
constexpr MessageId kMsgSelfTestNotSupported = 0x27;      // warning
constexpr MessageId kMsgErrorQueryNotSupported = 0x28;    // warning
constexpr MessageId kMsgRevisionQueryNotSupported = 0x29; // warning
constexpr MessageId kMsgIOError = 0x2A;                   // %1 description
constexpr MessageId kMsgIOTimeout = 0x2B;                 // %1 description
constexpr MessageId kMsgModelNotSupported = 0x2C;         // %1 feature
constexpr MessageId kMsgDriverMessage = 0x30;             // %1 the whole text
constexpr MessageId kMsgWrappedDriverError = 0x31;        // %1 status text
