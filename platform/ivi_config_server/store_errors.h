// The error codes of the Configuration Server's API that the stand-in returns, by the
// values its clients know them by.
#pragma once

#include <windows.h>

constexpr HRESULT kDeserializeFailed = static_cast<HRESULT>(0x80041200L);
constexpr HRESULT kAlreadyDeserialized = static_cast<HRESULT>(0x80041201L);
constexpr HRESULT kSerializeFailed = static_cast<HRESULT>(0x80041202L);
constexpr HRESULT kNotInGlobalCollection = static_cast<HRESULT>(0x80041204L);
constexpr HRESULT kAlreadyExists = static_cast<HRESULT>(0x80041205L);
constexpr HRESULT kMasterNotFound = static_cast<HRESULT>(0x80041206L);
constexpr HRESULT kDoesNotExist = static_cast<HRESULT>(0x80041207L);
constexpr HRESULT kStillReferenced = static_cast<HRESULT>(0x80041209L);
constexpr HRESULT kModulePathFrom64Bit = static_cast<HRESULT>(0x80041222L);
