// Fake COM classes for the COM support tests: every construction, destruction and hook
// is counted, and FinalConstruct can be told how to end.
#pragma once

#include <windows.h>

#include <atomic>
#include <new>
#include <stdexcept>

#include "com_support_test.h"
#include "platform/com_support/com_class_info.h"
#include "platform/com_support/com_co_class.h"
#include "platform/com_support/com_error_info.h"
#include "platform/com_support/com_interface_table.h"
#include "platform/com_support/com_object_root.h"

// Totals shared by the fake classes below, atomic so that objects may come and go on several
// threads.
struct TestCounters {
  std::atomic<int> constructed{0};
  std::atomic<int> destroyed{0};
  std::atomic<int> finalConstructs{0};
  std::atomic<int> finalReleases{0};
  // Call this while no counted object is alive. With 3 alive, their later destruction would bring
  // Alive to -3.
  void Reset() { constructed = destroyed = finalConstructs = finalReleases = 0; }
  int Alive() const { return constructed - destroyed; }
};
// The static local of an inline function is one object for the whole program, so a test and the
// classes it creates see the same counts.
inline TestCounters& Counters() {
  static TestCounters counters;
  return counters;
}

enum class ConstructOutcome { kSucceed, kFail, kThrowBadAlloc, kThrowOther };
// The outcome chosen here stays in force for later objects until it is assigned again, so a test
// that sets a failure has to set kSucceed back.
inline ConstructOutcome& NextConstructOutcome() {
  static ConstructOutcome outcome = ConstructOutcome::kSucceed;
  return outcome;
}

// Shared counting and hook behaviour of the fake classes.
class CountedBase {
 public:
  CountedBase() { ++Counters().constructed; }
  ~CountedBase() { ++Counters().destroyed; }
  static HRESULT RunFinalConstruct() {
    // Counted before the outcome is chosen, so a FinalConstruct that fails or throws is in the
    // total as well.
    ++Counters().finalConstructs;
    switch (NextConstructOutcome()) {
      case ConstructOutcome::kFail: return E_ACCESSDENIED;
      case ConstructOutcome::kThrowBadAlloc: throw std::bad_alloc();
      case ConstructOutcome::kThrowOther: throw std::runtime_error("construct");
      case ConstructOutcome::kSucceed: break;
    }
    return S_OK;
  }
};

// Aggregatable; ITestAlpha is answered with the ITestGamma pointer (Gamma derives from
// Alpha). FinalConstruct takes and drops a reference on itself, as real classes do.
class TestCounter : public ComObjectRoot,
                    public CComCoClass<TestCounter, &CLSID_TestCounter>,
                    public CountedBase,
                    public ITestBeta,
                    public ITestGamma {
 public:
  QORB_COM_DECLARE_IUNKNOWN()
  static const ComInterfaceEntry* InterfaceTable() {
    // The table is handed out as a bare pointer, so the end entry is what tells a reader where to
    // stop. Being static, it stays valid after the return.
    static const ComInterfaceEntry table[] = {
        ComInterface<TestCounter, ITestBeta>(),
        ComInterface<TestCounter, ITestGamma>(),
        ComInterfaceAs<TestCounter, ITestAlpha, ITestGamma>(),
        ComInterfaceTableEnd()};
    return table;
  }

  HRESULT FinalConstruct() {
    ITestBeta* self = nullptr;
    // The reference count goes up and comes back down here. Whoever creates the object must hold a
    // count of its own during FinalConstruct, or this Release would bring it to zero and destroy
    // an object still being built.
    if (SUCCEEDED(QueryInterface(IID_ITestBeta, reinterpret_cast<void**>(&self)))) self->Release();
    return RunFinalConstruct();
  }
  void FinalRelease() { ++Counters().finalReleases; }

  // Each method gives a different number, so a call that lands in the wrong method table slot
  // shows: Alpha called through the ITestGamma pointer must still give 1.
  STDMETHOD(Alpha)(long* value) override { return Put(value, 1); }
  STDMETHOD(Beta)(long* value) override { return Put(value, 2); }
  STDMETHOD(Gamma)(long* value) override { return Put(value, 3); }

 private:
  static HRESULT Put(long* value, long v) {
    if (value == nullptr) return E_POINTER;
    *value = v;
    return S_OK;
  }
};

// Not aggregatable, one interface.
class TestSolo : public ComObjectRoot,
                 public CComCoClass<TestSolo, &CLSID_TestSolo>,
                 public CountedBase,
                 public ITestBeta {
 public:
  static constexpr bool kAggregatable = false;
  static const ComInterfaceEntry* InterfaceTable() {
    static const ComInterfaceEntry table[] = {ComInterface<TestSolo, ITestBeta>(),
                                              ComInterfaceTableEnd()};
    return table;
  }
  HRESULT FinalConstruct() { return RunFinalConstruct(); }
  void FinalRelease() { ++Counters().finalReleases; }
  STDMETHOD(Beta)(long* value) override {
    *value = 22;
    return S_OK;
  }
};

// A class described by the test type library (as TestCounter) that reports errors
// through COM error information.
class TestDescribed : public ComObjectRoot,
                      public CComCoClass<TestDescribed, &CLSID_TestCounter>,
                      public ComSupportErrorInfo<TestDescribed>,
                      public ComProvideClassInfo<TestDescribed>,
                      public ITestBeta {
 public:
  static constexpr HRESULT kBetaFailure = 0x80040213;
  QORB_COM_DECLARE_IUNKNOWN()
  static const ComInterfaceEntry* InterfaceTable() {
    // IProvideClassInfo2 derives from IProvideClassInfo, so one pointer can answer for both.
    static const ComInterfaceEntry table[] = {
        ComInterface<TestDescribed, ISupportErrorInfo>(),
        ComInterface<TestDescribed, IProvideClassInfo2>(),
        ComInterfaceAs<TestDescribed, IProvideClassInfo, IProvideClassInfo2>(),
        ComInterface<TestDescribed, ITestBeta>(),
        ComInterfaceTableEnd()};
    return table;
  }
  // The interfaces whose methods set error information, ended by null. ITestBeta has to be listed
  // because a client may ask ISupportErrorInfo before it believes the description Beta leaves.
  static const IID* const* ErrorInfoInterfaces() {
    static const IID* const list[] = {&__uuidof(IProvideClassInfo),
                                      &__uuidof(IProvideClassInfo2), &IID_ITestBeta, nullptr};
    return list;
  }
  // Fails with error information naming the help topic 3 of "test.chm".
  STDMETHOD(Beta)(long*) override {
    // The error information belongs to the calling thread and is set before the failure is
    // returned, so that the caller can fetch it as soon as it sees the HRESULT.
    SetComErrorInfo(L"Beta failed.", L"ComSupportTest.TestCounter.1", IID_ITestBeta, L"test.chm", 3);
    return kBetaFailure;
  }
};
