// Class objects from the object map, the class factory, and the module's lock count
// as DllCanUnloadNow reads it.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/com_support/com_module.h"
#include "platform/com_support/com_module_lock.h"
#include "platform/com_support/com_ptr.h"
#include "test_classes.h"

namespace {

// Checks a ComModule built over a two-row object map: TestSolo is entered as not creatable,
// TestCounter gets a class factory. The tests ask the module for the factory, create objects or
// take server locks through it, and read the effect back from CanUnloadNow. The construction
// counters, the next construction outcome and the module lock count live outside the fixture, so
// SetUp and TearDown pin them down around each test.
const ComObjectMapEntry kObjects[] = {
    ComObjectEntryNotCreatable<TestSolo>(0),
    ComObjectEntry<TestCounter>(0),
};

struct ModuleFixture : ::testing::Test {
  void SetUp() override {
    Counters().Reset();
    NextConstructOutcome() = ConstructOutcome::kSucceed;
    // The exact CanUnloadNow results below hold only from a count of zero. A fatal failure here
    // skips the test body.
    ASSERT_EQ(0, ComModuleLock::Count()) << "an earlier test left a lock";
  }
  // The test's own pointers are gone by now but the module member still exists, so the factory it
  // keeps must count neither as a live object nor as a lock.
  void TearDown() override {
    EXPECT_EQ(0, Counters().Alive());
    EXPECT_EQ(0, ComModuleLock::Count());
  }
  ComPtr<IClassFactory> Factory() {
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(S_OK, module.GetClassObject(CLSID_TestCounter, IID_IClassFactory, factory.OutVoid()));
    return factory;
  }
  // The 2 is the number of rows in kObjects and has to change with it.
  ComModule module{ComModuleSettings{kObjects, 2, nullptr, 0}};
};

TEST_F(ModuleFixture, GivesOneKeptFactoryPerCreatableClass) {
  ASSERT_TRUE(module.IsInitialized());
  ComPtr<IClassFactory> first = Factory();
  ComPtr<IUnknown> second;
  ASSERT_EQ(S_OK, module.GetClassObject(CLSID_TestCounter, IID_IUnknown, second.OutVoid()));
  // COM defines identity on IUnknown pointers only, hence the cast before comparing.
  EXPECT_EQ(static_cast<IUnknown*>(first.Get()), second.Get());
  // The kept factory is not a live object: the module may unload.
  EXPECT_EQ(S_OK, module.CanUnloadNow());
}

TEST_F(ModuleFixture, RefusesClassesWithoutClassObjectAndBadArguments) {
  struct Case {
    const CLSID* clsid;
    const IID* iid;
    HRESULT expected;
  };
  const Case cases[] = {
      {&CLSID_TestSolo, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},  // no class object
      {&IID_ITestBeta, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},   // not in the map
      {&CLSID_TestCounter, &IID_ITestBeta, E_NOINTERFACE},               // factories are no objects
  };
  for (const Case& c : cases) {
    // The non-null start value proves that the refused call itself writes null.
    void* out = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(c.expected, module.GetClassObject(*c.clsid, *c.iid, &out));
    EXPECT_EQ(nullptr, out);
  }
  EXPECT_EQ(E_POINTER, module.GetClassObject(CLSID_TestCounter, IID_IClassFactory, nullptr));
}

TEST_F(ModuleFixture, UninitialisedModuleGivesNoClassObject) {
  ComModule broken{ComModuleSettings{kObjects, static_cast<size_t>(-1) / 2, nullptr, 0}};  // table too large
  EXPECT_FALSE(broken.IsInitialized());
  void* out = reinterpret_cast<void*>(0x1234);
  // TestCounter is in the map, so the code differs from the CLASS_E_CLASSNOTAVAILABLE given for an
  // unknown class.
  EXPECT_EQ(E_UNEXPECTED, broken.GetClassObject(CLSID_TestCounter, IID_IClassFactory, &out));
  EXPECT_EQ(nullptr, out);
}

TEST_F(ModuleFixture, LiveObjectsAndServerLocksKeepTheModuleLoaded) {
  ComPtr<IClassFactory> factory = Factory();
  ComPtr<ITestBeta> beta;
  ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_ITestBeta, beta.OutVoid()));
  EXPECT_EQ(S_FALSE, module.CanUnloadNow());
  beta.Reset();
  // The factory is still referenced here, so only the created object held the module.
  EXPECT_EQ(S_OK, module.CanUnloadNow());

  EXPECT_EQ(S_OK, factory->LockServer(TRUE));
  EXPECT_EQ(S_OK, factory->LockServer(TRUE));
  EXPECT_EQ(S_FALSE, module.CanUnloadNow());
  EXPECT_EQ(S_OK, factory->LockServer(FALSE));
  // Two locks less one unlock leave one, so LockServer has to count rather than set a flag.
  EXPECT_EQ(S_FALSE, module.CanUnloadNow());
  EXPECT_EQ(S_OK, factory->LockServer(FALSE));
  EXPECT_EQ(S_OK, module.CanUnloadNow());
}

TEST_F(ModuleFixture, FactoryAppliesTheClassCreationRules) {
  ComPtr<IClassFactory> factory = Factory();
  EXPECT_EQ(E_POINTER, factory->CreateInstance(nullptr, IID_ITestBeta, nullptr));
  IUnknown* outer = factory.Get();  // any unknown will do: the request is refused first
  void* out = reinterpret_cast<void*>(0x1234);
  EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(outer, IID_ITestBeta, &out));
  EXPECT_EQ(nullptr, out);
  NextConstructOutcome() = ConstructOutcome::kThrowOther;
  EXPECT_EQ(E_UNEXPECTED, factory->CreateInstance(nullptr, IID_ITestBeta, &out));
  EXPECT_EQ(nullptr, out);
  // The total covers both calls above: only the object whose construction threw was ever
  // destroyed.
  EXPECT_EQ(1, Counters().destroyed);
  void* other = reinterpret_cast<void*>(0x1234);
  EXPECT_EQ(E_NOINTERFACE, factory->QueryInterface(IID_ITestBeta, &other));
  EXPECT_EQ(nullptr, other);
}

TEST_F(ModuleFixture, ThreadsAskingAtOnceGetTheSameFactory) {
  // Sized before the threads start, so each one writes its own element and the storage never
  // moves.
  std::vector<IUnknown*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < seen.size(); ++t) {
    threads.emplace_back([this, &seen, t] {
      module.GetClassObject(CLSID_TestCounter, IID_IUnknown, reinterpret_cast<void**>(&seen[t]));
    });
  }
  for (auto& thread : threads) thread.join();
  for (IUnknown* factory : seen) {
    ASSERT_NE(nullptr, factory);
    EXPECT_EQ(seen[0], factory);
  }
  // Every successful GetClassObject handed out a reference, and raw pointers do not give it back
  // themselves.
  for (IUnknown* factory : seen) factory->Release();
}

}  // namespace
