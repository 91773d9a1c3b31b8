#include "capi/com_apartment.h"

#include <objbase.h>

#include "capi/thread_local_value.h"

namespace {

// True on a thread where this library's own start of COM succeeded; made on first
// use, released when the library is unloaded.
CThreadLocal<bool>& ComStartedHere() {
  static CThreadLocal<bool> flags;
  return flags;
}

}  // namespace

HRESULT EnsureComInitialized() {
  bool* startedHere = ComStartedHere().Get();
  if (startedHere == nullptr) return E_OUTOFMEMORY;
  if (*startedHere) return S_OK;
  HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (hr == RPC_E_CHANGED_MODE) return S_OK;  // a single-threaded apartment of the caller's
  if (hr == S_FALSE) {                         // the caller's multithreaded apartment
    CoUninitialize();
    return S_OK;
  }
  if (FAILED(hr)) return hr;
  *startedHere = true;
  return S_OK;
}
