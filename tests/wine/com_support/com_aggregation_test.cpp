// Aggregation: an outer object written as any COM client would write one keeps the
// inner unknown of an aggregated TestCounter and hands out its interfaces as its own.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/com_support/com_module_lock.h"
#include "platform/com_support/com_ptr.h"
#include "test_classes.h"

namespace {

// Checks aggregation from the side of the controlling object. Outer answers IUnknown itself and
// passes other interface requests to the inner unknown that Aggregate stored in inner_. The tests
// call Make, then Aggregate, and follow the effect in Outer's own count, the shared Counters and
// the module lock count. The fixture resets the counters before a test and afterwards checks that
// no inner object and no module lock is left over.
class Outer final : public IUnknown {
 public:
  static Outer* Make() { return new Outer(); }  // count 1
  // COM requires an aggregating caller to ask for IID_IUnknown, the one request that yields the
  // inner object's non-delegating unknown; RefusedAggregationsMakeNothing shows another identifier
  // turned down.
  HRESULT Aggregate() {
    return TestCounter::CreateInstance(this, IID_IUnknown, inner_.OutVoid());
  }
  IUnknown* Inner() const { return inner_.Get(); }
  ULONG Count() const { return static_cast<ULONG>(refs_.load()); }

  STDMETHOD(QueryInterface)(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown)) {
      *object = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    if (!inner_) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    // No AddRef here: the interface handed out delegates its count to this object, so one request
    // for ITestGamma already takes the count from 1 to 2.
    return inner_->QueryInterface(iid, object);
  }
  STDMETHOD_(ULONG, AddRef)() override { return static_cast<ULONG>(++refs_); }
  STDMETHOD_(ULONG, Release)() override {
    // The decremented value is kept in a local because refs_ must not be read once the object has
    // deleted itself.
    const LONG count = --refs_;
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
  }

 private:
  Outer() = default;
  ~Outer() = default;
  std::atomic<LONG> refs_{1};
  // This reference sits on the inner object's own count, not on refs_, so the two parts do not
  // keep each other alive.
  ComPtr<IUnknown> inner_;
};

struct AggregationFixture : ::testing::Test {
  void SetUp() override {
    Counters().Reset();
    NextConstructOutcome() = ConstructOutcome::kSucceed;
    // Compared as a difference in TearDown, so locks held elsewhere in the test program do not
    // matter.
    locksBefore = ComModuleLock::Count();
  }
  void TearDown() override {
    NextConstructOutcome() = ConstructOutcome::kSucceed;
    EXPECT_EQ(0, Counters().Alive()) << "an inner object leaked";
    EXPECT_EQ(locksBefore, ComModuleLock::Count());
  }
  LONG locksBefore = 0;
};

TEST_F(AggregationFixture, OuterHandsOutTheInnerInterfacesUnderItsOwnIdentity) {
  Outer* outer = Outer::Make();
  ASSERT_EQ(S_OK, outer->Aggregate());
  EXPECT_EQ(1, Counters().constructed);
  EXPECT_EQ(locksBefore + 1, ComModuleLock::Count());

  ComPtr<ITestGamma> gamma;
  ASSERT_EQ(S_OK, outer->QueryInterface(IID_ITestGamma, gamma.OutVoid()));
  EXPECT_EQ(2u, outer->Count());  // the reference counts on the outer object
  long value = 0;
  EXPECT_EQ(S_OK, gamma->Gamma(&value));
  EXPECT_EQ(3, value);

  ComPtr<IUnknown> identity;
  ASSERT_EQ(S_OK, gamma->QueryInterface(IID_IUnknown, identity.OutVoid()));
  EXPECT_EQ(static_cast<IUnknown*>(outer), identity.Get());
  // Identity and gamma each hold a reference on the outer object; both must go before the count
  // can read 1 below.
  identity.Reset();

  // Identifiers neither object knows are refused through the outer object.
  void* none = reinterpret_cast<void*>(0x1234);
  EXPECT_EQ(E_NOINTERFACE, gamma->QueryInterface(IID_IDispatch, &none));
  EXPECT_EQ(nullptr, none);

  gamma.Reset();
  EXPECT_EQ(1u, outer->Count());
  outer->Release();  // the inner part goes with the outer object
  EXPECT_EQ(1, Counters().destroyed);
  EXPECT_EQ(1, Counters().finalReleases);
}

TEST_F(AggregationFixture, InnerUnknownDoesNotDelegate) {
  Outer* outer = Outer::Make();
  ASSERT_EQ(S_OK, outer->Aggregate());
  IUnknown* inner = outer->Inner();
  ComPtr<IUnknown> self;
  ASSERT_EQ(S_OK, inner->QueryInterface(IID_IUnknown, self.OutVoid()));
  EXPECT_EQ(inner, self.Get());
  // The reference in self was taken on the inner object's own count, so the outer one stays at 1.
  EXPECT_EQ(1u, outer->Count());
  self.Reset();
  EXPECT_EQ(E_POINTER, inner->QueryInterface(IID_ITestBeta, nullptr));
  ComPtr<ITestAlpha> alpha;  // the shared pointer works through the inner unknown too
  ASSERT_EQ(S_OK, inner->QueryInterface(IID_ITestAlpha, alpha.OutVoid()));
  EXPECT_EQ(2u, outer->Count());
  alpha.Reset();
  outer->Release();
}

TEST_F(AggregationFixture, RefusedAggregationsMakeNothing) {
  Outer* outer = Outer::Make();
  void* out = reinterpret_cast<void*>(0x1234);
  EXPECT_EQ(CLASS_E_NOAGGREGATION, TestCounter::CreateInstance(outer, IID_ITestBeta, &out));
  EXPECT_EQ(nullptr, out);
  out = reinterpret_cast<void*>(0x1234);
  EXPECT_EQ(CLASS_E_NOAGGREGATION, TestSolo::CreateInstance(outer, IID_IUnknown, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(0, Counters().constructed);
  EXPECT_EQ(1u, outer->Count());
  outer->Release();
}

TEST_F(AggregationFixture, FailedFinalConstructDestroysTheInnerPartOnly) {
  Outer* outer = Outer::Make();
  NextConstructOutcome() = ConstructOutcome::kThrowBadAlloc;
  EXPECT_EQ(E_OUTOFMEMORY, outer->Aggregate());
  EXPECT_EQ(nullptr, outer->Inner());
  // The constructor had run before the final construction threw, so one destruction is expected
  // although Aggregate failed.
  EXPECT_EQ(1, Counters().destroyed);
  EXPECT_EQ(1u, outer->Count());
  outer->Release();
}

}  // namespace
