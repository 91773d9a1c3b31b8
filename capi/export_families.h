// The shared bodies of the exported C functions, one per family. The exports
// themselves are generated from the export table (export_table.txt) and do nothing
// but call one of these inside Guarded.
//
// Common to every family: null out pointers are refused first (0xBFFA0058 with the
// table's text), before the driver is fetched; lookup failures are returned as they
// are; every HRESULT goes through HResultToViStatus; a call "did not fail" when its
// mapped status is 0 or a warning, and only then are results handed to the caller.
#pragma once

#include <string>
#include <tuple>

#include "capi/driver_declarations.h"
#include "capi/channel_interfaces.h"
#include "capi/com_invoke.h"
#include "capi/driver_interfaces.h"
#include "capi/portable/buffer_copy.h"
#include "capi/portable/ivi_c_status.h"
#include "capi/status_conversion.h"
#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_safe_array.h"

namespace capi {

// No exception leaves an export: whatever is thrown ends the call with VI_ERROR and
// no text, after the references taken so far have freed themselves.
template <class Body>
ViStatus Guarded(Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return VI_ERROR;
  }
}

inline ViStatus RefuseNull(ViSession vi, const char* text) {
  return SetSessionError(vi, kIviCNullPointer, text);
}

// The text copy rule for a text the driver gave as a BSTR.
inline ViStatus CopyBstrToBuffer(const ComBstr& text, ViInt32 bufferSize, ViChar* buffer) {
  return CopyTextToBuffer(text.ToNarrow(CP_THREAD_ACP), bufferSize, buffer);
}
// The array copy rule for an array the driver gave as a SAFEARRAY.
ViStatus CopySafeArrayToBuffer(SAFEARRAY* source, ViInt32 bufferSize, ViReal64* array,
                               ViInt32* actualSize);

// The status of a text-returning call: the call's own unless it is VI_SUCCESS,
// else the copy's.
inline ViStatus CallOrCopy(ViStatus call, ViStatus copy) { return call != VI_SUCCESS ? call : copy; }

// Family A: call the method, return the mapped status.
template <class I, class Method, class... C>
ViStatus CallDriver(ViSession vi, Method method, const C&... args) {
  ComPtr<I> driver;
  ViStatus status = GetDriverInterface(vi, &driver);
  if (status != VI_SUCCESS) return status;
  return HResultToViStatus(vi, Invoke(driver.Get(), method, std::forward_as_tuple(args...)));
}

// Family B: one value out, through a local that starts at zero (also for in-out).
template <class I, class Method, class T, class... C>
ViStatus CallForValue(ViSession vi, const char* nullText, T* value, Method method,
                      const C&... args) {
  if (value == nullptr) return RefuseNull(vi, nullText);
  ComPtr<I> driver;
  ViStatus status = GetDriverInterface(vi, &driver);
  if (status != VI_SUCCESS) return status;
  typename MethodTraits<Method>::Out local{};
  status = HResultToViStatus(vi, Invoke(driver.Get(), method, std::forward_as_tuple(args...), &local));
  if (IviCSucceeded(status)) *value = FromCom(local);
  return status;
}

// Family C: a text out into a caller buffer of bufferSize bytes.
template <class I, class Method, class... C>
ViStatus CallForText(ViSession vi, ViInt32 bufferSize, ViChar* buffer, Method method,
                     const C&... args) {
  ComPtr<I> driver;
  ViStatus status = GetDriverInterface(vi, &driver);
  if (status != VI_SUCCESS) return status;
  ComBstr text;
  status = HResultToViStatus(vi, Invoke(driver.Get(), method, std::forward_as_tuple(args...), text.Out()));
  if (!IviCSucceeded(status)) return status;
  return CallOrCopy(status, CopyBstrToBuffer(text, bufferSize, buffer));
}

constexpr ViInt32 kFixedBufferSize = 256;

// Family D, error_query and self_test: the caller's code goes in (widened to 32 bits)
// and comes back (its low bits), the message into a fixed 256-byte buffer that is
// only written.
template <class I, class Method, class Code>
ViStatus CallForCodeAndMessage(ViSession vi, const char* nullText, Code* code, ViChar* message,
                               Method method) {
  if (code == nullptr) return RefuseNull(vi, nullText);
  ComPtr<I> driver;
  ViStatus status = GetDriverInterface(vi, &driver);
  if (status != VI_SUCCESS) return status;
  LONG local = *code;
  ComBstr text;
  status = HResultToViStatus(vi, Invoke(driver.Get(), method, std::tuple<>(), &local, text.Out()));
  if (!IviCSucceeded(status)) return status;
  *code = static_cast<Code>(local);
  return CallOrCopy(status, CopyBstrToBuffer(text, kFixedBufferSize, message));
}

// Family D, revision_query: two texts into fixed 256-byte buffers; a failing first
// call ends it before the second. The result is the first of the first call's status,
// its copy, the second call's status and its copy that is not VI_SUCCESS.
template <class I, class FirstMethod, class SecondMethod>
ViStatus CallForTwoTexts(ViSession vi, ViChar* first, ViChar* second, FirstMethod firstMethod,
                         SecondMethod secondMethod) {
  ComPtr<I> driver;
  ViStatus status = GetDriverInterface(vi, &driver);
  if (status != VI_SUCCESS) return status;
  ComBstr text;
  const ViStatus firstCall = HResultToViStatus(vi, Invoke(driver.Get(), firstMethod, std::tuple<>(), text.Out()));
  if (!IviCSucceeded(firstCall)) return firstCall;
  const ViStatus firstCopy = CopyBstrToBuffer(text, kFixedBufferSize, first);
  const ViStatus secondCall = HResultToViStatus(vi, Invoke(driver.Get(), secondMethod, std::tuple<>(), text.Out()));
  const ViStatus secondCopy =
      IviCSucceeded(secondCall) ? CopyBstrToBuffer(text, kFixedBufferSize, second) : VI_SUCCESS;
  for (ViStatus s : {firstCall, firstCopy, secondCall, secondCopy}) {
    if (s != VI_SUCCESS) return s;
  }
  return VI_SUCCESS;
}

// Family E: every selected channel, ranges allowed, in selector order; the first
// status that is not VI_SUCCESS, a warning included, stops it. No channel is touched
// unless every name resolved; a selector of no channel calls nothing.
template <class I, class Method, class... C>
ViStatus CallOnChannels(ViSession vi, ViConstString selector, Method method, const C&... args) {
  InterfaceList<I> channels;
  ViStatus status = GetChannelFacets(vi, selector, true, &channels);
  if (status != VI_SUCCESS) return status;
  for (const ComPtr<I>& channel : channels) {
    status = HResultToViStatus(vi, Invoke(channel.Get(), method, std::forward_as_tuple(args...)));
    if (status != VI_SUCCESS) return status;
  }
  return VI_SUCCESS;
}

// Family F: the first selected channel (ranges refused), an array out by the array
// copy rule.
template <class I, class Method>
ViStatus CallOnFirstChannelForArray(ViSession vi, const char* nullText, ViConstString selector,
                                    ViInt32 bufferSize, ViReal64* array, ViInt32* actualSize,
                                    Method method) {
  if (actualSize == nullptr) return RefuseNull(vi, nullText);
  InterfaceList<I> channels;
  ViStatus status = GetChannelFacets(vi, selector, false, &channels);
  if (status != VI_SUCCESS) return status;
  if (channels.empty()) return VI_ERROR;
  ComSafeArray result;
  status = HResultToViStatus(vi, Invoke(channels.front().Get(), method, std::tuple<>(), result.Out()));
  if (!IviCSucceeded(status)) return status;
  return CallOrCopy(status, CopySafeArrayToBuffer(result.Get(), bufferSize, array, actualSize));
}

// The session functions that are no driver call.
ViStatus Init(ViRsrc resourceName, ViBoolean idQuery, ViBoolean reset, ViSession* vi);
ViStatus ErrorMessage(ViSession vi, ViStatus errorCode, ViChar* message);
ViStatus GetError(ViSession vi, ViStatus* errorCode, ViInt32 bufferSize, ViChar* description);
ViStatus ClearError(ViSession vi);
ViStatus LockSession(ViSession vi, ViBoolean* callerHasLock);
ViStatus UnlockSession(ViSession vi, ViBoolean* callerHasLock);

}  // namespace capi
