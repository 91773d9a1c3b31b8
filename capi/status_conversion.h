// From the driver's HRESULTs and COM error information to the C layer's ViStatus
// values and the session's error record.
#pragma once

#include <windows.h>

#include "capi/driver_declarations.h"

// Maps an HRESULT: 0 gives 0 and records nothing; a listed HRESULT gives its status
// with the driver's error description recorded (SetComError); any other HRESULT,
// other success codes included, gives VI_ERROR (SetUnmappedComError).
ViStatus HResultToViStatus(ViSession vi, HRESULT hr);

// Records the calling thread's COM error description under status, taking the error
// information off the thread. Without error information nothing is recorded and the
// session keeps its earlier record. Returns status.
ViStatus SetComError(ViSession vi, ViStatus status);
ViStatus SetUnmappedComError(ViSession vi);

// Records text (null records "") under status; returns status, whatever the
// session component answered.
ViStatus SetSessionError(ViSession vi, ViStatus status, const char* text);

// Takes any error information off the calling thread, so that a failing call that
// sets none is not reported with the text of an earlier, unrelated one. Called
// before every driver call whose result is mapped.
void ClearComErrorInfo();
