// The base of every COM class of the driver, for objects used from any thread: an
// atomic reference count and the object's own recursive lock. How a class uses it with
// the rest of the helpers (all in platform/com_support/com_support.h):
//
//   class Meter : public ComObjectRoot,
//                 public CComCoClass<Meter, &CLSID_Meter>,
//                 public ComSupportErrorInfo<Meter>,   // ISupportErrorInfo
//                 public ComProvideClassInfo<Meter>,   // IProvideClassInfo(2)
//                 public IMeter {                      // IMeter derives from IMeterBase
//    public:
//     static constexpr bool kAggregatable = false;     // leave out to allow aggregation
//     QORB_COM_DECLARE_IUNKNOWN()                      // lets Meter call AddRef etc.
//     static const ComInterfaceEntry* InterfaceTable() {
//       static const ComInterfaceEntry table[] = {
//           ComInterface<Meter, ISupportErrorInfo>(),   // first row: also IUnknown
//           ComInterface<Meter, IProvideClassInfo2>(),
//           ComInterfaceAs<Meter, IProvideClassInfo, IProvideClassInfo2>(),
//           ComInterface<Meter, IMeter>(),
//           ComInterfaceAs<Meter, IMeterBase, IMeter>(),  // one pointer, two identifiers
//           ComInterfaceTableEnd()};
//       return table;
//     }
//     static const IID* const* ErrorInfoInterfaces() {
//       static const IID* const list[] = {&__uuidof(IMeter), &__uuidof(IMeterBase), nullptr};
//       return list;
//     }
//     HRESULT FinalConstruct();  // optional: runs once after construction
//     void FinalRelease();       // optional: runs once before destruction
//     STDMETHOD(Read)(double* value) override {
//       ComObjectLock guard(*this);  // the object's own lock, for the whole call
//       ...
//     }
//   };
//
// Create it with Meter::CreateInstance(outer, iid, &out) (what its class factory calls),
// or with CComObject<Meter>::CreateInstance(&object) for an object with no reference
// taken yet. The creators (CComObject, CComAggObject with CComContainedObject) supply the
// final QueryInterface, AddRef and Release over the table, for every base that declares
// them; every live object holds a lock on the module. An object is never deleted other
// than by its creator's Release.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>

#include "platform/com_support/critical_section.h"

class ComObjectRoot {
 public:
  ComObjectRoot() = default;
  ComObjectRoot(const ComObjectRoot&) = delete;
  ComObjectRoot& operator=(const ComObjectRoot&) = delete;

  // The object's own lock; the same thread may take it again.
  void Lock() { lock_.Lock(); }
  void Unlock() { lock_.Unlock(); }
  // False when the system could not make the lock; the creators then refuse the object.
  bool LockIsValid() const { return lock_.IsValid(); }

  // Hooks a class hides with its own: FinalConstruct runs once after construction and
  // before the object is handed out (a failure destroys the object and fails the
  // creation); FinalRelease runs once when the object is being destroyed, also after a
  // failed FinalConstruct, so it must cope with whatever FinalConstruct left.
  HRESULT FinalConstruct() { return S_OK; }
  void FinalRelease() {}

  // For the creators.
  ULONG InternalAddRef() { return static_cast<ULONG>(++refs_); }
  ULONG InternalRelease() { return static_cast<ULONG>(--refs_); }
  ULONG InternalRefCount() const { return static_cast<ULONG>(refs_.load()); }
  // From now on no count reaches 0 again, so a reference taken and dropped during
  // destruction cannot delete the object a second time.
  void InternalMarkDestroying() { refs_ = kDestroying; }

 protected:
  ~ComObjectRoot() = default;

 private:
  static constexpr LONG kDestroying = 0x3FFFFFFF;

  std::atomic<LONG> refs_{0};
  CriticalSection lock_;
};

// Holds an object's own lock for a scope.
using ComObjectLock = ScopedLock<ComObjectRoot>;

// Declares the IUnknown operations once more, abstract, in a class that derives from
// several interfaces, so that the class can call QueryInterface, AddRef and Release on
// itself without naming a base; the creators supply the bodies.
#define QORB_COM_DECLARE_IUNKNOWN()                                          \
  STDMETHOD(QueryInterface)(REFIID iid, void** object) override = 0;         \
  STDMETHOD_(ULONG, AddRef)() override = 0;                                  \
  STDMETHOD_(ULONG, Release)() override = 0;
