// The bridge from IVI-C session handles to the COM driver object.
//
// An IVI-C session owns nothing but the cookie of the driver's entry in the COM
// global interface table; that entry holds the only lasting reference to the driver
// object. Every C function finds the driver again through GetDriverUnknown, which
// hands it a reference of its own for the length of the call.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "capi/driver_declarations.h"
#include "platform/com_support/com_ptr.h"

// The fixed texts of the bridge's own failures (status 0xBFFA0000).
constexpr const char* kTextComNotInitialized = "Could not initialize COM.";
constexpr const char* kTextNoGlobalTable = "Could not access global interface table.";
constexpr const char* kTextCannotRegister =
    "Could not register IVI-COM driver pointer in global interface table.";
constexpr const char* kTextCannotRetrieve =
    "Could not retrieve pointer to IVI-COM driver from global interface table.";
constexpr const char* kTextCannotRevoke =
    "Could not remove IVI-COM driver pointer from global interface table.";

// A new, uninitialised driver object: CoCreateInstance of the driver class.
HRESULT CreateDriverObject(ComPtr<IUnknown>* object);

// The bodies of QORBRTDSimulator_InitWithOptions (and of _init, with "") and of
// QORBRTDSimulator_close.
ViStatus InitSession(ViConstString resourceName, ViBoolean idQuery, ViBoolean reset,
                     ViConstString optionString, ViSession* vi);
ViStatus CloseSession(ViSession vi);

// Binds an initialised driver to a new session; on failure leaves nothing behind
// (no table entry, no session, *vi 0).
ViStatus RegisterDriverSession(IIviDriver* driver, ViSession* vi);
// The driver of a live session, as a reference the caller owns.
ViStatus GetDriverUnknown(ViSession vi, ComPtr<IUnknown>* driver);
// Revokes the session's table entry and disposes of the session.
ViStatus UnregisterDriverSession(ViSession vi);
