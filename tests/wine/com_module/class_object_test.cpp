// Class objects and the lock count, through the test server's entry points: the
// driver's module with a stand-in for the driver class (IPersist names the class).
#include <gtest/gtest.h>

#include <objidl.h>

#include <thread>
#include <vector>

#include "platform/com_support/com_ptr.h"
#include "qorb_rtd_simulator.h"
#include "tests/wine/com_module/server_dll.h"

namespace qorb::test {
namespace {

class ClassObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_HRESULT_SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    ASSERT_TRUE(server_.loaded()) << server_.LoadFailure();
  }
  void TearDown() override { CoUninitialize(); }

  ComPtr<IClassFactory> Factory() {
    ComPtr<IClassFactory> factory;
    EXPECT_HRESULT_SUCCEEDED(
        server_.DllGetClassObject(CLSID_QORBRTDSimulator, IID_IClassFactory, factory.OutVoid()));
    return factory;
  }

  ServerDll server_{TestServerDllPath()};
};

TEST_F(ClassObjectTest, DriverClassHasOneFactoryKeptForTheModule) {
  ComPtr<IClassFactory> first = Factory();
  ComPtr<IClassFactory> second = Factory();
  ASSERT_TRUE(first);
  EXPECT_EQ(first.Get(), second.Get());
  ComPtr<IUnknown> unknown;
  EXPECT_HRESULT_SUCCEEDED(
      server_.DllGetClassObject(CLSID_QORBRTDSimulator, IID_IUnknown, unknown.OutVoid()));
  // The kept factory is no lock on the module.
  EXPECT_EQ(server_.DllCanUnloadNow(), S_OK);
}

TEST_F(ClassObjectTest, RefusedRequests) {
  struct Case {
    const char* what;
    const CLSID* clsid;
    const IID* iid;
    HRESULT expected;
  };
  const CLSID unknown_class = {0x1c2b3a49, 0x5d6e, 0x4f70, {0x81, 0x92, 0xa3, 0xb4, 0xc5, 0xd6, 0xe7, 0xf8}};
  const Case cases[] = {
      {"channel class: registered, no class object", &CLSID_QORBRTDSimulatorChannel,
       &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
      {"unknown class", &unknown_class, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
      {"interface the factory lacks", &CLSID_QORBRTDSimulator, &IID_IPersist, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(server_.DllGetClassObject(*c.clsid, *c.iid, &out), c.expected);
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(server_.DllGetClassObject(CLSID_QORBRTDSimulator, IID_IClassFactory, nullptr),
            E_POINTER);
}

TEST_F(ClassObjectTest, FactoryCreationRules) {
  ComPtr<IClassFactory> factory = Factory();
  ASSERT_TRUE(factory);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPersist, nullptr), E_POINTER);

  // An outer object may ask only for the inner IUnknown.
  ComPtr<IPersist> outer;
  ASSERT_HRESULT_SUCCEEDED(factory->CreateInstance(nullptr, IID_IPersist, outer.OutVoid()));
  void* refused = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(outer.Get(), IID_IPersist, &refused), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(refused, nullptr);
  ComPtr<IUnknown> inner;
  EXPECT_HRESULT_SUCCEEDED(factory->CreateInstance(outer.Get(), IID_IUnknown, inner.OutVoid()));
  EXPECT_TRUE(inner);

  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  inner.Reset();
  outer.Reset();
  EXPECT_EQ(server_.DllCanUnloadNow(), S_OK);
}

// Threads that ask for the class at once all get the one factory.
TEST_F(ClassObjectTest, ConcurrentRequestsShareOneFactory) {
  // The module was loaded for this test alone: the factory is made while they race.
  std::vector<IClassFactory*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] {
      server_.DllGetClassObject(CLSID_QORBRTDSimulator, IID_IClassFactory,
                              reinterpret_cast<void**>(&seen[i]));
    });
  for (auto& t : threads) t.join();
  for (IClassFactory* f : seen) {
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(f, seen[0]);
  }
  for (IClassFactory* f : seen)
    if (f) f->Release();
}

}  // namespace
}  // namespace qorb::test
