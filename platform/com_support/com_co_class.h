// CComCoClass<T, &CLSID_T>: the class identifier of a COM class and its creation
// through COM (what a class factory calls). A class is aggregatable unless it declares
//   static constexpr bool kAggregatable = false;
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "platform/com_support/com_agg_object.h"
#include "platform/com_support/com_object.h"

template <class T, const CLSID* Clsid>
class CComCoClass {
 public:
  static constexpr bool kAggregatable = true;
  static constexpr const CLSID* kClsid = Clsid;

  static const CLSID& GetObjectCLSID() { return *Clsid; }

  // A new object answered for iid into *out. With an outer unknown: refused with
  // CLASS_E_NOAGGREGATION when T cannot be aggregated or iid is not IID_IUnknown, else
  // the aggregate's inner unknown. Without: a CComObject<T>. A failed creation leaves
  // nothing behind; no exception leaves.
  static HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) noexcept {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer == nullptr) return CComObject<T>::CreateInstance(iid, out);
    if constexpr (!T::kAggregatable) {
      return CLASS_E_NOAGGREGATION;
    } else {
      if (!IsEqualIID(iid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
      return CComAggObject<T>::CreateInstance(outer, reinterpret_cast<IUnknown**>(out));
    }
  }
};
