// IviCShared_64.dll: session handles for the driver's C interface. A handle carries
// one pointer-sized data value, a recursive per-thread lock and an error record
// (code and text); VI_NULL stands for "no session" and has one error record per
// thread. Every handle is looked up in a table, so a stale or made-up handle is
// reported, never dereferenced.
#ifndef QORB_PLATFORM_IVI_C_SHARED_IVI_C_SHARED_H
#define QORB_PLATFORM_IVI_C_SHARED_IVI_C_SHARED_H

#include <visatype.h>

#ifdef IVI_C_SHARED_BUILD
#define IVI_C_SHARED_API
#else
#define IVI_C_SHARED_API __declspec(dllimport)
#endif

// Statuses of the component's own failures.
#define IVI_C_SHARED_ERROR_INVALID_SESSION ((ViStatus)0xBFFA1190UL) /* not a live session */
#define IVI_C_SHARED_ERROR_NULL_POINTER ((ViStatus)0xBFFA0058UL)    /* required out pointer is null */
#define IVI_C_SHARED_ERROR_OUT_OF_MEMORY ((ViStatus)0xBFFA0056UL)
#define IVI_C_SHARED_ERROR_NOT_LOCKED ((ViStatus)0xBFFA1191UL) /* unlock by a thread without the lock */

#ifdef __cplusplus
extern "C" {
#endif

// Makes a session: its data value is VI_NULL, its error record empty, it is unlocked.
IVI_C_SHARED_API ViStatus IviSession_New(ViSession* session);
// Ends a session. Threads waiting for its lock return INVALID_SESSION; a thread that
// held it holds nothing any more (its Unlock reports INVALID_SESSION).
IVI_C_SHARED_API ViStatus IviSession_Dispose(ViSession session);

IVI_C_SHARED_API ViStatus IviSession_SetDataPtr(ViSession session, ViAddr data);
IVI_C_SHARED_API ViStatus IviSession_GetDataPtr(ViSession session, ViAddr* data);

// Waits without limit until the calling thread holds the lock; a holder takes it
// again at once (each Lock needs its Unlock). callerHasLock may be VI_NULL; else a
// VI_TRUE there means "already held by this caller": Lock does nothing, and Lock
// sets it to VI_TRUE when it took the lock. Unlock does nothing for VI_FALSE there
// and sets it to VI_FALSE when it released one level.
IVI_C_SHARED_API ViStatus IviSession_Lock(ViSession session, ViBoolean* callerHasLock);
IVI_C_SHARED_API ViStatus IviSession_Unlock(ViSession session, ViBoolean* callerHasLock);

// Replaces the error record of a session, or the calling thread's own record for
// VI_NULL. A null text records "".
IVI_C_SHARED_API ViStatus IviSession_SetError(ViSession session, ViStatus code, ViConstString description);
// Reads the record without clearing it: the code into *code (when code is not null)
// and the text into description. A null description or a bufferSize of 0 writes no
// text and returns the text's length plus one; a negative bufferSize copies the whole
// text; a text longer than bufferSize - 1 is cut and the needed size is returned;
// otherwise VI_SUCCESS.
IVI_C_SHARED_API ViStatus IviSession_GetError(ViSession session, ViInt32 bufferSize, ViStatus* code,
                                              ViChar description[]);
// Sets the record back to code 0 and "".
IVI_C_SHARED_API ViStatus IviSession_ClearError(ViSession session);

#ifdef __cplusplus
}
#endif

#endif
