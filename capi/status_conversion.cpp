/*
 * Turns a COM result into a status and stores the thread's error description on the session.
 * Mapped and unmapped results both end in SetComError, which differs only in the status it is
 * given.
 */
#include "capi/status_conversion.h"

#include <oleauto.h>

#include <string>

#include "capi/ivi_c_shared_calls.h"
#include "capi/portable/ivi_c_status.h"
#include "capi/portable/ivi_c_status_map.h"
#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_ptr.h"

ViStatus HResultToViStatus(ViSession vi, HRESULT hr) {
  if (hr == S_OK) return VI_SUCCESS;
  std::int32_t status = 0;
  if (CIviCStatusMap::Instance().Lookup(hr, &status)) return SetComError(vi, status);
  return SetUnmappedComError(vi);
}

ViStatus SetComError(ViSession vi, ViStatus status) {
  IErrorInfo* raw = nullptr;
  // GetErrorInfo answers S_FALSE, a success code, when there is none, hence the exact comparison.
  if (GetErrorInfo(0, &raw) != S_OK || raw == nullptr) return status;
  // Adopt takes over the reference GetErrorInfo handed out, without adding another.
  ComPtr<IErrorInfo> info = ComPtr<IErrorInfo>::Adopt(raw);
  ComBstr description;
  std::string text;
  if (SUCCEEDED(info->GetDescription(description.Out()))) text = description.ToNarrow(CP_THREAD_ACP);
  return SetSessionError(vi, status, text.c_str());
}

ViStatus SetUnmappedComError(ViSession vi) { return SetComError(vi, VI_ERROR); }

ViStatus SetSessionError(ViSession vi, ViStatus status, const char* text) {
  ivi_session::SetError(vi, status, text);
  return status;
}

void ClearComErrorInfo() { SetErrorInfo(0, nullptr); }
