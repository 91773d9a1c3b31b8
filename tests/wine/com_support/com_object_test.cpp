// Standalone objects: reference counts, QueryInterface over the interface table, the
// module lock, creation failures and the object's own lock.
#include "platform/com_support/com_support.h"  // first: the umbrella header stands alone

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/com_support/com_module_lock.h"
#include "platform/com_support/com_ptr.h"
#include "test_classes.h"

namespace {

// Follows standalone COM objects from creation to destruction, through both the class's
// CreateInstance and that of CComObject. Each test starts with reset counters and a successful
// construction outcome, and TearDown then checks that no object or module lock is left. Most
// expectations are exact reference counts, so an added or dropped AddRef, Release or
// QueryInterface shifts the numbers after it. The last part repeats the exercise for a class whose
// node base declares the IUnknown operations a second time.
struct ObjectFixture : ::testing::Test {
  void SetUp() override {
    Counters().Reset();
    NextConstructOutcome() = ConstructOutcome::kSucceed;
    // A baseline instead of an assertion of zero, so a lock left by something else is not blamed
    // on this test.
    locksBefore = ComModuleLock::Count();
  }
  void TearDown() override {
    // A failing outcome stays in force until changed, so it is set back for tests that create
    // objects without setting it.
    NextConstructOutcome() = ConstructOutcome::kSucceed;
    EXPECT_EQ(0, Counters().Alive()) << "an object leaked";
    EXPECT_EQ(locksBefore, ComModuleLock::Count()) << "a module lock leaked";
  }
  ComPtr<ITestBeta> MakeCounter() {
    ComPtr<ITestBeta> beta;
    EXPECT_EQ(S_OK, TestCounter::CreateInstance(nullptr, IID_ITestBeta, beta.OutVoid()));
    return beta;
  }
  LONG locksBefore = 0;
};

// Reads the count through the interface alone: with one reference, AddRef gives 2 and Release
// returns 1. The caller must hold a reference, or this Release would be the last one. The result
// is exact only while no other thread changes the count.
ULONG CountOf(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

TEST_F(ObjectFixture, CountStartsAtOneRisesAndFallsToDestruction) {
  ITestBeta* beta = nullptr;
  ASSERT_EQ(S_OK, TestCounter::CreateInstance(nullptr, IID_ITestBeta,
                                              reinterpret_cast<void**>(&beta)));
  EXPECT_EQ(1, Counters().finalConstructs);
  EXPECT_EQ(locksBefore + 1, ComModuleLock::Count());
  EXPECT_EQ(2u, beta->AddRef());
  ITestGamma* gamma = nullptr;
  ASSERT_EQ(S_OK, beta->QueryInterface(IID_ITestGamma, reinterpret_cast<void**>(&gamma)));
  // QueryInterface silently took the third reference, so this is the fourth: both interface
  // pointers share one count.
  EXPECT_EQ(4u, gamma->AddRef());
  EXPECT_EQ(3u, gamma->Release());
  EXPECT_EQ(2u, gamma->Release());
  EXPECT_EQ(1u, beta->Release());
  EXPECT_EQ(0, Counters().destroyed);
  // Three references were given back above, so this is the last one; FinalRelease and the
  // destructor must each run exactly once.
  EXPECT_EQ(0u, beta->Release());
  EXPECT_EQ(1, Counters().destroyed);
  EXPECT_EQ(1, Counters().finalReleases);
}

TEST_F(ObjectFixture, FirstRowAnswersIUnknownAndGivesOneIdentity) {
  ComPtr<ITestBeta> beta = MakeCounter();
  ComPtr<ITestGamma> gamma;
  ASSERT_EQ(S_OK, beta.As(&gamma));
  ComPtr<IUnknown> fromBeta, fromGamma;
  ASSERT_EQ(S_OK, beta->QueryInterface(IID_IUnknown, fromBeta.OutVoid()));
  ASSERT_EQ(S_OK, gamma->QueryInterface(IID_IUnknown, fromGamma.OutVoid()));
  EXPECT_EQ(fromBeta.Get(), fromGamma.Get());
  EXPECT_EQ(static_cast<IUnknown*>(beta.Get()), fromBeta.Get());  // the first row's pointer
}

TEST_F(ObjectFixture, TwoIdentifiersShareOnePointer) {
  ComPtr<ITestBeta> beta = MakeCounter();
  ComPtr<ITestAlpha> alpha;
  ComPtr<ITestGamma> gamma;
  ASSERT_EQ(S_OK, beta.As(&alpha));
  ASSERT_EQ(S_OK, beta.As(&gamma));
  // The cast brings both pointers to one type, so that the comparison is of the same interface
  // pointer under two identifiers.
  EXPECT_EQ(static_cast<ITestAlpha*>(gamma.Get()), alpha.Get());
  long value = 0;
  EXPECT_EQ(S_OK, alpha->Alpha(&value));
  EXPECT_EQ(1, value);
}

TEST_F(ObjectFixture, RefusesUnknownIdentifiersAndNullOutPointers) {
  ComPtr<ITestBeta> beta = MakeCounter();
  void* out = reinterpret_cast<void*>(0x1234);
  EXPECT_EQ(E_NOINTERFACE, beta->QueryInterface(IID_IDispatch, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(E_POINTER, beta->QueryInterface(IID_ITestBeta, nullptr));
  // Still only the reference from MakeCounter: a refused query must not leave one behind.
  EXPECT_EQ(1u, CountOf(beta.Get()));
  EXPECT_EQ(E_POINTER, TestCounter::CreateInstance(nullptr, IID_ITestBeta, nullptr));
  EXPECT_EQ(1, Counters().constructed);  // a refused creation makes nothing
}

TEST_F(ObjectFixture, CreationRefusedForAnInterfaceTheClassLacksLeavesNothing) {
  void* out = reinterpret_cast<void*>(0x1234);
  EXPECT_EQ(E_NOINTERFACE, TestSolo::CreateInstance(nullptr, IID_ITestGamma, &out));
  EXPECT_EQ(nullptr, out);
  // The object is built before its interface is looked up, unlike with a null out pointer, which
  // is refused before anything is made. TearDown checks that it was destroyed again.
  EXPECT_EQ(1, Counters().constructed);
  EXPECT_EQ(1, Counters().finalReleases);
}

struct FailureCase {
  ConstructOutcome outcome;
  HRESULT expected;
};

class CreationFailure : public ObjectFixture,
                        public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CreationFailure, DestroysTheObjectAndReturnsTheFailure) {
  NextConstructOutcome() = GetParam().outcome;
  void* out = reinterpret_cast<void*>(0x1234);
  EXPECT_EQ(GetParam().expected, TestCounter::CreateInstance(nullptr, IID_ITestBeta, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(1, Counters().constructed);
  EXPECT_EQ(1, Counters().destroyed);
  EXPECT_EQ(1, Counters().finalReleases);  // FinalRelease also follows a failed FinalConstruct

  CComObject<TestSolo>* raw = reinterpret_cast<CComObject<TestSolo>*>(0x1234);
  // The outcome is not set again, so this second way of creating meets the same failure and must
  // also null its out pointer.
  EXPECT_EQ(GetParam().expected, CComObject<TestSolo>::CreateInstance(&raw));
  EXPECT_EQ(nullptr, raw);
}

// C++ exceptions must not cross a COM call, so the two throwing outcomes expect an HRESULT:
// bad_alloc has its own code and other exceptions share E_UNEXPECTED.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, CreationFailure,
    ::testing::Values(FailureCase{ConstructOutcome::kFail, E_ACCESSDENIED},
                      FailureCase{ConstructOutcome::kThrowBadAlloc, E_OUTOFMEMORY},
                      FailureCase{ConstructOutcome::kThrowOther, E_UNEXPECTED}));

// The caller of this CreateInstance must take the first reference itself. The module lock is
// already held at count zero, and one AddRef and Release pair takes the count from 0 to 1 and
// back, which destroys the object.
TEST_F(ObjectFixture, ObjectWithoutReferenceIsHandedOutAtCountZero) {
  CComObject<TestSolo>* solo = nullptr;
  ASSERT_EQ(S_OK, CComObject<TestSolo>::CreateInstance(&solo));
  EXPECT_EQ(0u, solo->InternalRefCount());
  EXPECT_EQ(locksBefore + 1, ComModuleLock::Count());
  EXPECT_EQ(1u, solo->AddRef());
  EXPECT_EQ(0u, solo->Release());
  EXPECT_EQ(1, Counters().destroyed);
}

TEST_F(ObjectFixture, CountsStayExactUnderConcurrentUse) {
  ComPtr<ITestBeta> beta = MakeCounter();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The threads borrow a raw pointer. The reference in beta outlives them and keeps the count at
    // 1 or more, so none of their releases can destroy the object.
    threads.emplace_back([object = beta.Get()] {
      for (int i = 0; i < 20000; ++i) {
        object->AddRef();
        object->Release();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // A single lost update among the 80000 pairs would leave a count other than 1.
  EXPECT_EQ(1u, CountOf(beta.Get()));
  EXPECT_EQ(1, Counters().Alive());
}

TEST_F(ObjectFixture, ObjectLockIsRecursiveAndExcludesOtherThreads) {
  CComObject<TestSolo>* solo = nullptr;
  ASSERT_EQ(S_OK, CComObject<TestSolo>::CreateInstance(&solo));
  // Takes the first reference, as the object arrives at count zero, and keeps it alive until the
  // threads are joined.
  ComPtr<ITestBeta> hold(solo);
  {
    ComObjectLock outer(*solo);
    // With a lock that is not recursive, the thread would wait for itself here.
    ComObjectLock inner(*solo);  // the same thread again
  }
  long shared = 0;  // changed only under the object's lock
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([solo, &shared] {
      for (int i = 0; i < 20000; ++i) {
        ComObjectLock guard(*solo);
        const long seen = shared;
        // Yielding between the read and the write invites another thread in. If the lock let it
        // through, both would store the same value and the sum would fall short of 4 times 20000.
        std::this_thread::yield();
        shared = seen + 1;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(80000, shared);
}

// A base that declares the three IUnknown operations abstract, besides the COM
// interfaces of the class, as the framework's node base does: the creator's operations
// override all of them at once.
class NodeLikeBase {
 public:
  virtual ~NodeLikeBase() = default;
  STDMETHOD(QueryInterface)(REFIID iid, void** object) = 0;
  STDMETHOD_(ULONG, AddRef)() = 0;
  STDMETHOD_(ULONG, Release)() = 0;
  virtual int Depth() const { return 7; }
};

// QueryInterface, AddRef and Release arrive here from NodeLikeBase and from both interfaces.
// NodeLikeBase has no row in the table, so QueryInterface cannot hand it out.
class NodeObject : public NodeLikeBase,
                   public ComObjectRoot,
                   public CComCoClass<NodeObject, &CLSID_TestSolo>,
                   public CountedBase,
                   public ITestAlpha,
                   public ITestBeta {
 public:
  QORB_COM_DECLARE_IUNKNOWN()
  static const ComInterfaceEntry* InterfaceTable() {
    // The first row also answers IUnknown, so the order of rows decides the object's identity.
    // Only a pointer is returned, without a length, so the end row has to stay last; the table is
    // static to outlive the call.
    static const ComInterfaceEntry table[] = {ComInterface<NodeObject, ITestAlpha>(),
                                              ComInterface<NodeObject, ITestBeta>(),
                                              ComInterfaceTableEnd()};
    return table;
  }
  STDMETHOD(Alpha)(long* value) override {
    *value = Depth();
    return S_OK;
  }
  STDMETHOD(Beta)(long* value) override {
    *value = 8;
    return S_OK;
  }
};

TEST_F(ObjectFixture, CreatorOverridesAbstractIUnknownOfEveryBase) {
  CComObject<NodeObject>* made = nullptr;
  ASSERT_EQ(S_OK, CComObject<NodeObject>::CreateInstance(&made));
  NodeLikeBase* node = made;
  EXPECT_EQ(1u, node->AddRef());
  ComPtr<ITestBeta> beta;
  ASSERT_EQ(S_OK, node->QueryInterface(IID_ITestBeta, beta.OutVoid()));
  EXPECT_EQ(2u, CountOf(beta.Get()));
  ComPtr<ITestAlpha> alpha;
  ASSERT_EQ(S_OK, beta.As(&alpha));
  long depth = 0;
  EXPECT_EQ(S_OK, alpha->Alpha(&depth));
  // Depth belongs to the node base, so 7 shows that a call through the interface pointer reaches
  // the whole object.
  EXPECT_EQ(7, depth);
  // The count is 3 here, from node, beta and alpha. Both smart pointers must let go first for the
  // release below to reach zero.
  beta.Reset();
  alpha.Reset();
  EXPECT_EQ(0u, node->Release());  // deleted through the node base's virtual destructor path
  EXPECT_EQ(1, Counters().destroyed);
}

}  // namespace
