// _RepCap<T>: the layer between the framework's repeated-capability node and a COM class
// T of one repeated capability (a channel, say). It adds the COM object root (the
// object's own lock), the factory the node tree makes instances with, and the hooks every
// such class answers through its driver: the I/O object and the error reporter.
//
// T names its driver class as DriverClass, lists its interfaces (InterfaceTable) and adds
// its error information; it is made by CComObject<T> only (not aggregatable).
#pragma once

#include "framework/driver.h"
#include "framework/rep_cap.h"
#include "platform/com_support/com_object.h"
#include "platform/com_support/com_object_root.h"

template <class T>
class _RepCap : public ComObjectRoot, public CRepCap {
 public:
  static constexpr bool kAggregatable = false;

  // The factory of the class's RepCapDescriptor: a new object, its lock, then its final
  // construction; no reference taken yet. Null when any step failed (nothing is left).
  static CRepCap* CreateForTree() {
    CComObject<T>* made = nullptr;
    if (FAILED(CComObject<T>::CreateInstance(&made))) return nullptr;
    return made;
  }

  HRESULT FinalConstruct() { return InitializeNode(); }
  void FinalRelease() { ReleaseNode(); }

  // The creator's release (hides ComObjectRoot's). When only its parent's child map is
  // left holding an attached instance, the driver is asked whether anything outside its
  // tree can still reach the session (a client may have let go of the driver and kept
  // this instance): a reference taken and dropped on the driver runs the driver's
  // release, which answers that. The instance may be gone when this returns.
  ULONG InternalRelease() {
    const ULONG count = ComObjectRoot::InternalRelease();
    if (count == 1) AskDriverAboutItsTree();
    return count;
  }
  ULONG GetReferenceCount() const override { return InternalRefCount(); }

  // Links change under the object's lock, so that a release asking the driver (above)
  // sees the link and the reference it stands for together.
  void SetDriver(CDriver* driver) override {
    ComObjectLock hold(*this);
    CRepCap::SetDriver(driver);
  }

  // The driver object this instance belongs to, as its class, without a reference; null
  // when detached.
  template <class U = T>
  typename U::DriverClass* GetDriverObject() const {
    return static_cast<typename U::DriverClass*>(GetDriver());
  }

  // The session's I/O object and error reporter are the driver's. A detached instance
  // has neither: no reporter, and GetIO fails without one.
  HRESULT GetIO(IInstrumentIO** io) override {
    CDriver* driver = GetDriver();
    if (driver == nullptr) {
      if (io != nullptr) *io = nullptr;
      return E_UNEXPECTED;
    }
    return driver->GetIO(io);
  }
  IErrorReporter* GetErrorReporter() override {
    CDriver* driver = GetDriver();
    return driver != nullptr ? driver->GetErrorReporter() : nullptr;
  }

 protected:
  _RepCap() = default;
  ~_RepCap() override = default;

 private:
  void AskDriverAboutItsTree() {
    CDriver* driver = nullptr;
    {
      // Detaching takes this lock too: while it is held the driver link and the
      // reference it stands for stay.
      ComObjectLock hold(*this);
      driver = GetDriver();
      if (driver != nullptr) driver->AddRef();
    }
    if (driver != nullptr) driver->Release();
  }
};
