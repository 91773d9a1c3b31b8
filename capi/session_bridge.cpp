#include "capi/session_bridge.h"

#include <objbase.h>
#include <objidl.h>

#include <atomic>
#include <cstdint>

#include "capi/com_apartment.h"
#include "capi/com_arguments.h"
#include "capi/ivi_c_session_lock.h"
#include "capi/ivi_c_shared_calls.h"
#include "capi/portable/ivi_c_status.h"
#include "capi/status_conversion.h"
#include "platform/com_support/com_bstr.h"

namespace {

// The process's standard global interface table. It is one object for the whole
// process, usable from every apartment, so it is fetched once and then kept: making it
// anew for every call costs far more than the call itself. A failure is tried again
// by the next call. The one reference is never given back, since the table lives as
// long as COM in the process does and nothing may be released while the library
// unloads.
ComPtr<IGlobalInterfaceTable> CreateGlobalInterfaceTable() {
  static std::atomic<IGlobalInterfaceTable*> kept{nullptr};
  IGlobalInterfaceTable* table = kept.load(std::memory_order_acquire);
  if (table == nullptr) {
    IGlobalInterfaceTable* made = nullptr;
    if (FAILED(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_ALL,
                                IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&made))) ||
        made == nullptr) {
      return ComPtr<IGlobalInterfaceTable>();
    }
    if (kept.compare_exchange_strong(table, made, std::memory_order_acq_rel)) {
      table = made;
    } else {
      made->Release();  // another thread kept its own first
    }
  }
  return ComPtr<IGlobalInterfaceTable>(table);
}

ViAddr CookieToData(DWORD cookie) {
  return reinterpret_cast<ViAddr>(static_cast<std::uintptr_t>(cookie));
}
DWORD DataToCookie(ViAddr data) {
  return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(data));
}

}  // namespace

HRESULT CreateDriverObject(ComPtr<IUnknown>* object) {
  object->Reset();
  HRESULT hr = EnsureComInitialized();
  if (FAILED(hr)) return hr;
  return CoCreateInstance(CLSID_QORBRTDSimulator, nullptr, CLSCTX_ALL, IID_IUnknown,
                          object->OutVoid());
}

ViStatus InitSession(ViConstString resourceName, ViBoolean idQuery, ViBoolean reset,
                     ViConstString optionString, ViSession* vi) {
  if (vi == nullptr) return kIviCNullPointer;
  *vi = VI_NULL;
  // Without the session component no session can be made: fail before the driver
  // opens a connection to the instrument only to close it again.
  const ViStatus loaded = ivi_session::EnsureLoaded();
  if (loaded != VI_SUCCESS) return loaded;
  ComPtr<IUnknown> object;
  if (FAILED(CreateDriverObject(&object)) || !object) return VI_ERROR;
  ComPtr<IIviDriver> driver;
  if (FAILED(object.As(&driver)) || !driver) return VI_ERROR;

  // Init's texts go over in the system's code page, every other text in the thread's.
  ComBstr resource = capi::NarrowToComBstr(resourceName, CP_ACP);
  ComBstr options = capi::NarrowToComBstr(optionString, CP_ACP);
  ClearComErrorInfo();
  const HRESULT hr = driver->Initialize(resource.Get(), capi::ToVariantBool(idQuery),
                                        capi::ToVariantBool(reset), options.Get());
  // A failure is recorded against VI_NULL; releasing the object then destroys it.
  if (FAILED(hr)) return HResultToViStatus(VI_NULL, hr);

  // A warning's text belongs on the new session: keep its error information aside
  // while the session is made, so that nothing on the way can take its place.
  ComPtr<IErrorInfo> warning;
  if (hr != S_OK) GetErrorInfo(0, warning.Out());
  ViStatus status = RegisterDriverSession(driver.Get(), vi);
  if (status != VI_SUCCESS) return status;
  if (hr == S_OK) return VI_SUCCESS;
  SetErrorInfo(0, warning.Get());
  return HResultToViStatus(*vi, hr);
}

ViStatus RegisterDriverSession(IIviDriver* driver, ViSession* vi) {
  *vi = VI_NULL;
  ViSession session = VI_NULL;
  ViStatus status = ivi_session::New(&session);
  if (status != VI_SUCCESS) return status;

  ComPtr<IGlobalInterfaceTable> table = CreateGlobalInterfaceTable();
  DWORD cookie = 0;
  bool registered = false;
  const char* text = nullptr;
  if (!table) {
    status = kIviCFailure;
    text = kTextNoGlobalTable;
  } else if (FAILED(table->RegisterInterfaceInGlobal(driver, IID_IUnknown, &cookie))) {
    status = kIviCFailure;
    text = kTextCannotRegister;
  } else {
    registered = true;
    status = ivi_session::SetDataPtr(session, CookieToData(cookie));
  }
  if (status == VI_SUCCESS) {
    *vi = session;
    return VI_SUCCESS;
  }
  if (registered) table->RevokeInterfaceFromGlobal(cookie);
  ivi_session::Dispose(session);
  if (text != nullptr) SetSessionError(VI_NULL, status, text);
  return status;
}

ViStatus GetDriverUnknown(ViSession vi, ComPtr<IUnknown>* driver) {
  driver->Reset();
  ViStatus status = ivi_session::EnsureLoaded();
  if (status != VI_SUCCESS) return status;
  // A lock that could not be taken is not released.
  ViSession locked = VI_NULL;
  if (vi != VI_NULL && ivi_session::Lock(vi, VI_NULL) == VI_SUCCESS) locked = vi;
  CIviCSessionLock lock(locked);

  if (FAILED(EnsureComInitialized())) {
    return SetSessionError(vi, kIviCFailure, kTextComNotInitialized);
  }
  ViAddr data = nullptr;
  status = ivi_session::GetDataPtr(vi, &data);
  if (status != VI_SUCCESS) return status;
  ComPtr<IGlobalInterfaceTable> table = CreateGlobalInterfaceTable();
  if (!table) return SetSessionError(vi, kIviCFailure, kTextNoGlobalTable);
  if (FAILED(table->GetInterfaceFromGlobal(DataToCookie(data), IID_IUnknown, driver->OutVoid())) ||
      !*driver) {
    driver->Reset();
    return SetSessionError(vi, kIviCFailure, kTextCannotRetrieve);
  }
  return VI_SUCCESS;
}

ViStatus UnregisterDriverSession(ViSession vi) {
  ViAddr data = nullptr;
  ViStatus status = ivi_session::GetDataPtr(vi, &data);
  if (status != VI_SUCCESS) return status;
  ComPtr<IGlobalInterfaceTable> table = CreateGlobalInterfaceTable();
  if (!table) {
    status = SetSessionError(vi, kIviCFailure, kTextNoGlobalTable);
  } else if (FAILED(table->RevokeInterfaceFromGlobal(DataToCookie(data)))) {
    status = SetSessionError(vi, kIviCFailure, kTextCannotRevoke);
  }
  const ViStatus disposed = ivi_session::Dispose(vi);
  return status != VI_SUCCESS ? status : disposed;
}

ViStatus CloseSession(ViSession vi) {
  ComPtr<IUnknown> object;
  ViStatus status = GetDriverUnknown(vi, &object);
  if (status != VI_SUCCESS) return status;
  ComPtr<IIviDriver> driver;
  ClearComErrorInfo();
  HRESULT hr = object.As(&driver);
  if (SUCCEEDED(hr)) {
    ClearComErrorInfo();
    hr = driver->Close();
  }
  const ViStatus closed = HResultToViStatus(vi, hr);
  // The session goes whatever Close said.
  const ViStatus unregistered = UnregisterDriverSession(vi);
  return closed != VI_SUCCESS ? closed : unregistered;
}
