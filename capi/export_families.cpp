#include "capi/export_families.h"

#include "capi/ivi_c_shared_calls.h"
#include "capi/portable/ivi_c_status_map.h"
#include "capi/session_bridge.h"

namespace capi {

namespace {

// What the driver's array holds, read as doubles. Bounds are taken as the array
// states them; an array that is not a one-dimensional array of doubles is unreadable.
ArraySource ReadSafeArray(SAFEARRAY* array, const SafeArrayLockGuard& lock) {
  ArraySource source;
  if (array == nullptr) return source;
  source.state = ArraySource::State::kUnreadable;
  VARTYPE type = VT_EMPTY;
  LONG lower = 0;
  LONG upper = 0;
  if (SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetVartype(array, &type)) || type != VT_R8 ||
      FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper)) ||
      !lock.Locked()) {
    return source;
  }
  source.state = ArraySource::State::kReady;
  source.data = static_cast<const double*>(array->pvData);
  source.count = upper >= lower ? static_cast<std::size_t>(upper - lower) + 1 : 0;
  return source;
}

}  // namespace

ViStatus CopySafeArrayToBuffer(SAFEARRAY* source, ViInt32 bufferSize, ViReal64* array,
                               ViInt32* actualSize) {
  SafeArrayLockGuard lock(source);
  std::int32_t actual = *actualSize;
  const ViStatus status = CopyArrayToBuffer(ReadSafeArray(source, lock), bufferSize, array, &actual);
  *actualSize = actual;
  return status;
}

ViStatus Init(ViRsrc resourceName, ViBoolean idQuery, ViBoolean reset, ViSession* vi) {
  if (vi == nullptr) return kIviCNullPointer;
  return InitSession(resourceName, idQuery, reset, "", vi);
}

ViStatus ErrorMessage(ViSession, ViStatus errorCode, ViChar* message) {
  return CopyTextToBuffer(std::string(GetStatusMessage(errorCode)), kFixedBufferSize, message);
}

// The shared component takes the buffer size second and the code third.
ViStatus GetError(ViSession vi, ViStatus* errorCode, ViInt32 bufferSize, ViChar* description) {
  return ivi_session::GetError(vi, bufferSize, errorCode, description);
}

ViStatus ClearError(ViSession vi) { return ivi_session::ClearError(vi); }

ViStatus LockSession(ViSession vi, ViBoolean* callerHasLock) {
  return ivi_session::Lock(vi, callerHasLock);
}

ViStatus UnlockSession(ViSession vi, ViBoolean* callerHasLock) {
  return ivi_session::Unlock(vi, callerHasLock);
}

}  // namespace capi
