// Class information from the type library the test program carries as TYPELIB 1.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <thread>
#include <vector>

#include "platform/com_support/com_ptr.h"
#include "test_classes.h"

namespace {

// Reads a class's description through IProvideClassInfo2 and compares it with the type library
// built into the test program. MakeDescribed supplies the object for the single-threaded tests;
// the last test asks for the module's library directly from eight threads.
ComPtr<IProvideClassInfo2> MakeDescribed() {
  ComPtr<IProvideClassInfo2> info;
  EXPECT_EQ(S_OK, TestDescribed::CreateInstance(nullptr, IID_IProvideClassInfo2, info.OutVoid()));
  return info;
}

TEST(ClassInfo, DescribesTheClassFromTheModuleTypeLibrary) {
  ComPtr<IProvideClassInfo2> provider = MakeDescribed();
  ComPtr<ITypeInfo> type;
  ASSERT_EQ(S_OK, provider->GetClassInfo(type.Out()));
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(S_OK, type->GetTypeAttr(&attr));
  EXPECT_EQ(TKIND_COCLASS, attr->typekind);
  EXPECT_TRUE(IsEqualGUID(CLSID_TestCounter, attr->guid));
  EXPECT_EQ(2, attr->cImplTypes);
  // The attributes belong to the type info and must be given back to the same object that lent
  // them.
  type->ReleaseTypeAttr(attr);

  ComPtr<ITypeLib> lib;
  UINT index = 0;
  ASSERT_EQ(S_OK, type->GetContainingTypeLib(lib.Out(), &index));
  TLIBATTR* libAttr = nullptr;
  ASSERT_EQ(S_OK, lib->GetLibAttr(&libAttr));
  EXPECT_TRUE(IsEqualGUID(LIBID_ComSupportTestLib, libAttr->guid));
  EXPECT_EQ(2, libAttr->wMajorVerNum);
  EXPECT_EQ(5, libAttr->wMinorVerNum);
  lib->ReleaseTLibAttr(libAttr);
}

TEST(ClassInfo, FirstVersionOfTheInterfaceSharesThePointer) {
  ComPtr<IProvideClassInfo2> provider = MakeDescribed();
  ComPtr<IProvideClassInfo> first;
  ASSERT_EQ(S_OK, provider.As(&first));
  // IProvideClassInfo2 derives from IProvideClassInfo, so one pointer can serve both.
  EXPECT_EQ(static_cast<IProvideClassInfo*>(provider.Get()), first.Get());
  ComPtr<ITypeInfo> type;
  EXPECT_EQ(S_OK, first->GetClassInfo(type.Out()));
  EXPECT_EQ(E_POINTER, first->GetClassInfo(nullptr));
}

TEST(ClassInfo, HasNoSourceInterface) {
  ComPtr<IProvideClassInfo2> provider = MakeDescribed();
  // Starts as a real identifier, so that GUID_NULL afterwards proves the failing call cleared it.
  GUID guid = IID_ITestBeta;
  EXPECT_EQ(E_FAIL, provider->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &guid));
  EXPECT_TRUE(IsEqualGUID(GUID_NULL, guid));
  guid = IID_ITestBeta;
  EXPECT_EQ(E_INVALIDARG, provider->GetGUID(77, &guid));
  EXPECT_TRUE(IsEqualGUID(GUID_NULL, guid));
  EXPECT_EQ(E_POINTER, provider->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, nullptr));
}

TEST(ClassInfo, ThreadsAskingAtOnceGetTheSameLibrary) {
  // Sized before the threads start: each writes only its own element, so no lock is needed and no
  // element moves.
  std::vector<ITypeLib*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < seen.size(); ++t) {
    threads.emplace_back([&seen, t] {
      CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      ComModuleTypeLib(&seen[t]);
      CoUninitialize();
    });
  }
  for (auto& thread : threads) thread.join();
  for (ITypeLib* lib : seen) {
    ASSERT_NE(nullptr, lib);
    EXPECT_EQ(seen[0], lib);
  }
  // Equal pointers still carry one reference per call, so the eight are released one by one.
  for (ITypeLib* lib : seen) lib->Release();
}

}  // namespace
