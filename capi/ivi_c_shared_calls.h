// The C layer's calls into the IVI-C session component, each through the component as
// CIviCSharedLibrary loads it on first use: nothing else calls the component.
//
// Where it cannot be loaded, the session calls fail with 0xBFFA0000 and record the
// text that names it; the error record calls then keep the calling thread's record in
// the driver itself (CIviCThreadErrorRecord), so that the text of a failed call can
// still be read with QORBRTDSimulator_GetError.
#pragma once

#include "capi/driver_declarations.h"

namespace ivi_session {

// VI_SUCCESS when the component is loaded; else 0xBFFA0000, with the text naming it
// recorded as the calling thread's error.
ViStatus EnsureLoaded();

ViStatus New(ViSession* vi);
ViStatus Dispose(ViSession vi);
ViStatus SetDataPtr(ViSession vi, ViAddr data);
ViStatus GetDataPtr(ViSession vi, ViAddr* data);
ViStatus Lock(ViSession vi, ViBoolean* callerHasLock);
ViStatus Unlock(ViSession vi, ViBoolean* callerHasLock);

ViStatus SetError(ViSession vi, ViStatus code, ViConstString text);
ViStatus GetError(ViSession vi, ViInt32 bufferSize, ViStatus* code, ViChar* text);
ViStatus ClearError(ViSession vi);

}  // namespace ivi_session
