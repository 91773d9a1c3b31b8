// _Driver<T>: the layer between the framework's driver object and a driver COM class T.
// It adds the COM object root (reference count and the object's own recursive lock, which
// every COM method of the object holds for its whole call). T adds its class identifier
// (CComCoClass), its interfaces with their table, error and class information, and is
// made by CComObject<T> alone or CComAggObject<T> when aggregated.
//
// T's FinalConstruct fills the DriverInfo and makes the session's error reporter, then
// ends in _Driver<T>::FinalConstruct (which runs InitializeNode); T's FinalRelease starts
// with _Driver<T>::FinalRelease (which runs ReleaseNode) before it deletes the reporter.
//
// A standalone object whose clients let go of it while its session is initialized is
// still held by its own tree; when nothing outside can reach the session any more, its
// release takes the tree down (as Close's last step does) so that the final release
// runs and closes the session. An aggregated object is held by its outer object, whose
// count it cannot see: its outer object must Close it.
#pragma once

#include "framework/driver.h"
#include "platform/com_support/com_object_root.h"

template <class T>
class _Driver : public ComObjectRoot, public CDriver {
 public:
  HRESULT FinalConstruct() { return InitializeNode(); }
  void FinalRelease() { ReleaseNode(); }

  // The creator's release (hides ComObjectRoot's): the count it leaves, after taking an
  // unreachable tree down first.
  ULONG InternalRelease() {
    if (!HasAttachedTree()) return ComObjectRoot::InternalRelease();
    {
      CriticalSectionLock hold(TreeLock());
      const ULONG count = ComObjectRoot::InternalRelease();
      if (count == 0 || !ClaimUnreachableTree(count)) return count;
      ComObjectRoot::InternalAddRef();  // holds the object while its tree lets go of it
    }
    ReleaseNodeTree(*this);
    return ComObjectRoot::InternalRelease();  // 0: the creator destroys the object
  }

 protected:
  _Driver() = default;
  ~_Driver() override = default;
};
