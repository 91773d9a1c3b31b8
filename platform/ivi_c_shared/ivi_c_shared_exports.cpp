// The exported C entry points: look the handle up, call the session, and keep every
// exception inside the DLL.
#include <windows.h>

#include <new>

#include "platform/ivi_c_shared/ivi_c_shared.h"
#include "platform/ivi_c_shared/session_table.h"
#include "platform/ivi_c_shared/thread_error_table.h"

namespace {

using qorb::ivi_c_shared::Session;
using qorb::ivi_c_shared::SessionTable;
using qorb::ivi_c_shared::ThreadErrorTable;

// Lock ownership and the "no session" error records are both keyed by this Windows thread id.
uint32_t ThisThread() { return GetCurrentThreadId(); }

// Runs body and turns a throw into a status, since a C caller cannot handle a C++ exception.
// Failed allocation keeps its own code; the rest becomes _VI_ERROR.
template <typename Body>
ViStatus Guarded(Body body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return IVI_C_SHARED_ERROR_OUT_OF_MEMORY;
  } catch (...) {
    return _VI_ERROR;
  }
}

// Runs body(session) for a live session, else reports the handle invalid.
template <typename Body>
ViStatus WithSession(ViSession handle, Body body) noexcept {
  return Guarded([&]() -> ViStatus {
    // This local shared pointer keeps the session alive until body returns, even if another thread
    // disposes the handle meanwhile.
    auto session = SessionTable::Instance().Find(handle);
    return session ? body(*session) : IVI_C_SHARED_ERROR_INVALID_SESSION;
  });
}

}  // namespace

extern "C" {

ViStatus IviSession_New(ViSession* session) {
  if (!session) return IVI_C_SHARED_ERROR_NULL_POINTER;
  *session = VI_NULL;
  // The handle is cleared first, so when Add throws the caller finds VI_NULL beside the error
  // status.
  return Guarded([&] {
    *session = SessionTable::Instance().Add();
    return VI_SUCCESS;
  });
}

ViStatus IviSession_Dispose(ViSession session) {
  return Guarded([&] {
    auto removed = SessionTable::Instance().Remove(session);
    if (!removed) return IVI_C_SHARED_ERROR_INVALID_SESSION;
    // The table entry goes first, so no new call can find the session; End then wakes threads
    // already waiting in Lock. Of two racing Dispose calls, just one gets the pointer.
    removed->End();
    return VI_SUCCESS;
  });
}

ViStatus IviSession_SetDataPtr(ViSession session, ViAddr data) {
  return WithSession(session, [&](Session& s) {
    s.SetData(data);
    return VI_SUCCESS;
  });
}

ViStatus IviSession_GetDataPtr(ViSession session, ViAddr* data) {
  if (!data) return IVI_C_SHARED_ERROR_NULL_POINTER;
  return WithSession(session, [&](Session& s) {
    *data = s.GetData();
    return VI_SUCCESS;
  });
}

ViStatus IviSession_Lock(ViSession session, ViBoolean* callerHasLock) {
  return WithSession(session, [&](Session& s) {
    // The flag is read only after the lookup, so a dead handle is reported even when the flag says
    // the lock is held.
    if (callerHasLock && *callerHasLock) return VI_SUCCESS;
    const ViStatus status = s.Lock(ThisThread());
    // A failed Lock leaves the flag at VI_FALSE, so a later Unlock with the same flag releases
    // nothing.
    if (status == VI_SUCCESS && callerHasLock) *callerHasLock = VI_TRUE;
    return status;
  });
}

ViStatus IviSession_Unlock(ViSession session, ViBoolean* callerHasLock) {
  return WithSession(session, [&](Session& s) {
    if (callerHasLock && !*callerHasLock) return VI_SUCCESS;
    const ViStatus status = s.Unlock(ThisThread());
    if (status == VI_SUCCESS && callerHasLock) *callerHasLock = VI_FALSE;
    return status;
  });
}

ViStatus IviSession_SetError(ViSession session, ViStatus code, ViConstString description) {
  // VI_NULL is never in the session table, so it must branch off before WithSession, which would
  // report it invalid.
  if (session == VI_NULL) {
    return Guarded([&] {
      ThreadErrorTable::Instance().Set(ThisThread(), code, description);
      return VI_SUCCESS;
    });
  }
  return WithSession(session, [&](Session& s) {
    s.SetError(code, description);
    return VI_SUCCESS;
  });
}

ViStatus IviSession_GetError(ViSession session, ViInt32 bufferSize, ViStatus* code, ViChar description[]) {
  if (session == VI_NULL) {
    return Guarded(
        [&] { return ThreadErrorTable::Instance().CopyOut(ThisThread(), bufferSize, code, description); });
  }
  return WithSession(session, [&](Session& s) { return s.CopyError(bufferSize, code, description); });
}

ViStatus IviSession_ClearError(ViSession session) {
  if (session == VI_NULL) {
    return Guarded([&] {
      ThreadErrorTable::Instance().Clear(ThisThread());
      return VI_SUCCESS;
    });
  }
  return WithSession(session, [&](Session& s) {
    s.ClearError();
    return VI_SUCCESS;
  });
}

// Windows makes the detach call on the ending thread itself, so ThisThread names the right record.
// Thread ids are reused, so a record left behind could show up in a later thread.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  // A thread's "no session" record goes with the thread.
  if (reason == DLL_THREAD_DETACH) {
    try {
      ThreadErrorTable::Instance().ThreadEnded(ThisThread());
    } catch (...) {
    }
  }
  return TRUE;
}

}  // extern "C"
