// COM activation through what registration wrote: objects made by ProgID and by
// class identifier, in both apartment kinds (the classes say "Both"), and the lock
// count that keeps the server loaded while they live. The test server stands in a
// small class for the driver class, so these tests need no card or session.
#include <gtest/gtest.h>

#include <objbase.h>
#include <objidl.h>

#include "platform/com_support/com_ptr.h"
#include "qorb_rtd_simulator.h"
#include "tests/wine/com_module/server_dll.h"
#include "tests/wine/com_module/server_footprint.h"

namespace qorb::test {
namespace {

using CanUnloadNow = HRESULT(STDAPICALLTYPE*)();

class ActivationTest : public ::testing::TestWithParam<DWORD> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(registrar_.loaded()) << registrar_.LoadFailure();
    ASSERT_EQ(registrar_.DllRegisterServer(), S_OK);
    ASSERT_HRESULT_SUCCEEDED(CoInitializeEx(nullptr, GetParam()));
  }
  void TearDown() override {
    CoFreeUnusedLibrariesEx(0, 0);
    CoUninitialize();
  }

  // DllCanUnloadNow of the server as COM loaded it.
  HRESULT ServerCanUnloadNow() const {
    HMODULE loaded = GetModuleHandleW(TestServerDllPath().c_str());
    if (loaded == nullptr) return E_FAIL;
    auto entry = reinterpret_cast<CanUnloadNow>(
        reinterpret_cast<void*>(GetProcAddress(loaded, "DllCanUnloadNow")));
    return entry ? entry() : E_FAIL;
  }

  ClassesRoots roots_;
  RegistryGuard guard_{roots_};
  ServerDll registrar_{TestServerDllPath()};
};

TEST_P(ActivationTest, ByProgIdAndByClassIdentifier) {
  for (const wchar_t* prog_id :
       {L"QORBRTDSimulator.QORBRTDSimulator", L"QORBRTDSimulator.QORBRTDSimulator.1"}) {
    SCOPED_TRACE(Utf8(prog_id));
    CLSID clsid{};
    ASSERT_HRESULT_SUCCEEDED(CLSIDFromProgID(prog_id, &clsid));
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_QORBRTDSimulator));
  }
  ComPtr<IPersist> object;
  ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_QORBRTDSimulator, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IPersist, object.OutVoid()));
  CLSID made{};
  ASSERT_HRESULT_SUCCEEDED(object->GetClassID(&made));
  EXPECT_TRUE(IsEqualCLSID(made, CLSID_QORBRTDSimulator));
}

TEST_P(ActivationTest, ServerStaysBusyWhileAnObjectOrALockLives) {
  ComPtr<IClassFactory> factory;
  ASSERT_HRESULT_SUCCEEDED(CoGetClassObject(CLSID_QORBRTDSimulator, CLSCTX_INPROC_SERVER, nullptr,
                                            IID_IClassFactory, factory.OutVoid()));
  EXPECT_EQ(ServerCanUnloadNow(), S_OK);
  ComPtr<IPersist> object;
  ASSERT_HRESULT_SUCCEEDED(factory->CreateInstance(nullptr, IID_IPersist, object.OutVoid()));
  EXPECT_EQ(ServerCanUnloadNow(), S_FALSE);
  object.Reset();
  EXPECT_EQ(ServerCanUnloadNow(), S_OK);
  ASSERT_HRESULT_SUCCEEDED(factory->LockServer(TRUE));
  EXPECT_EQ(ServerCanUnloadNow(), S_FALSE);
  ASSERT_HRESULT_SUCCEEDED(factory->LockServer(FALSE));
  EXPECT_EQ(ServerCanUnloadNow(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Apartments, ActivationTest,
                         ::testing::Values(COINIT_MULTITHREADED, COINIT_APARTMENTTHREADED),
                         [](const ::testing::TestParamInfo<DWORD>& info) {
                           return info.param == COINIT_MULTITHREADED ? std::string("Mta")
                                                                     : std::string("Sta");
                         });

}  // namespace
}  // namespace qorb::test
