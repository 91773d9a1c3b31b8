// The trace listeners of one writer: COM objects of the classes registered under the
// trace-listener category, each held through IDispatch. The list is rebuilt at every
// StartTrace (so a session initialized many times holds one object per class, not one per
// Initialize) and released with the writer.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com_support/com_ptr.h"

class TraceListenerList {
 public:
  using Listeners = std::vector<ComPtr<IDispatch>>;

  // Releases the current listeners, then creates one object of every class of the
  // category. Fails only when the category manager cannot be created or refuses the
  // enumeration; classes that cannot be created or lack IDispatch are skipped.
  HRESULT AddCategoryListeners();
  // Creates an object of the class in any context and keeps its IDispatch; false when
  // it cannot be created or has none.
  bool AddListener(REFCLSID clsid);
  void Release() { listeners_.clear(); }

  bool Empty() const { return listeners_.empty(); }
  const Listeners& Get() const { return listeners_; }

  // Calls "OnTraceEvent" on each listener in order; results and failures are ignored.
  // Never throws.
  static void Fire(const Listeners& listeners, DWORD processId, const std::wstring& baseName,
                   std::int32_t kind, const std::string& utf8Text);

 private:
  Listeners listeners_;
};
