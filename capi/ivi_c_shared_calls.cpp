/*
 * Forwards session calls to the component's function table, which CIviCSharedLibrary loads on
 * first use. Session calls go through Call, which fails with kIviCFailure when there is no table.
 * The three error record calls ask for the table themselves and fall back to the thread's record,
 * so a load failure recorded by Loaded can be read back by a later GetError on the same thread.
 */
#include "capi/ivi_c_shared_calls.h"

#include <string>

#include "capi/ivi_c_shared_library.h"
#include "capi/ivi_c_thread_error_record.h"
#include "capi/portable/ivi_c_status.h"

namespace ivi_session {

namespace {

using Functions = IviCSharedFunctions;

// The loaded component's functions, or null after recording why there are none.
const Functions* Loaded() {
  std::string why;
  const Functions* functions = CIviCSharedLibrary::Functions(&why);
  // Written straight to the thread's record because SetError would ask for the table again, and a
  // failed load is not remembered, so the whole search would be repeated.
  if (functions == nullptr) CIviCThreadErrorRecord::Set(kIviCFailure, why.c_str());
  return functions;
}

// The member pointer picks the table entry to call, and its status is returned unchanged. Without
// a table the arguments are left untouched, so out values are not set.
template <class Member, class... Args>
ViStatus Call(Member member, Args... args) {
  const Functions* functions = Loaded();
  return functions != nullptr ? (functions->*member)(args...) : kIviCFailure;
}

}  // namespace

ViStatus EnsureLoaded() { return Loaded() != nullptr ? VI_SUCCESS : kIviCFailure; }

ViStatus New(ViSession* vi) { return Call(&Functions::IviSession_New, vi); }
ViStatus Dispose(ViSession vi) { return Call(&Functions::IviSession_Dispose, vi); }
ViStatus SetDataPtr(ViSession vi, ViAddr data) { return Call(&Functions::IviSession_SetDataPtr, vi, data); }
ViStatus GetDataPtr(ViSession vi, ViAddr* data) { return Call(&Functions::IviSession_GetDataPtr, vi, data); }
ViStatus Lock(ViSession vi, ViBoolean* callerHasLock) {
  return Call(&Functions::IviSession_Lock, vi, callerHasLock);
}
ViStatus Unlock(ViSession vi, ViBoolean* callerHasLock) {
  return Call(&Functions::IviSession_Unlock, vi, callerHasLock);
}

// Without the component the record is the thread's own, whatever the handle: no
// session can have been made.
ViStatus SetError(ViSession vi, ViStatus code, ViConstString text) {
  // The load failure text is dropped here so that the caller's own code and text are what gets
  // recorded: kIviCNullPointer stays that and does not become kIviCFailure.
  std::string why;
  if (const Functions* functions = CIviCSharedLibrary::Functions(&why)) {
    return functions->IviSession_SetError(vi, code, text);
  }
  CIviCThreadErrorRecord::Set(code, text);
  return VI_SUCCESS;
}

ViStatus GetError(ViSession vi, ViInt32 bufferSize, ViStatus* code, ViChar* text) {
  // Not routed through Loaded, which would overwrite the very record about to be read.
  std::string why;
  if (const Functions* functions = CIviCSharedLibrary::Functions(&why)) {
    return functions->IviSession_GetError(vi, bufferSize, code, text);
  }
  return CIviCThreadErrorRecord::Get(bufferSize, code, text);
}

ViStatus ClearError(ViSession vi) {
  std::string why;
  if (const Functions* functions = CIviCSharedLibrary::Functions(&why)) {
    return functions->IviSession_ClearError(vi);
  }
  CIviCThreadErrorRecord::Clear();
  return VI_SUCCESS;
}

}  // namespace ivi_session
