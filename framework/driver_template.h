// _Driver<T>: the layer between the framework's driver object and a driver COM class T.
// It adds the COM object root (reference count and the object's own recursive lock, which
// every COM method of the object holds for its whole call). T adds its class identifier
// (CComCoClass), its interfaces with their table, error and class information, and is
// made by CComObject<T> alone or CComAggObject<T> when aggregated.
//
// T's FinalConstruct fills the DriverInfo and makes the session's error reporter, then
// ends in _Driver<T>::FinalConstruct (which runs InitializeNode); T's FinalRelease starts
// with _Driver<T>::FinalRelease (which runs ReleaseNode) before it deletes the reporter.
#pragma once

#include "framework/driver.h"
#include "platform/com_support/com_object_root.h"

template <class T>
class _Driver : public ComObjectRoot, public CDriver {
 public:
  HRESULT FinalConstruct() { return InitializeNode(); }
  void FinalRelease() { ReleaseNode(); }

 protected:
  _Driver() = default;
  ~_Driver() override = default;
};
