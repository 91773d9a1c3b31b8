// The RAII owners of BSTR, VARIANT, SAFEARRAY and interface references: null handling,
// moves, out parameters, and no leaks. The leak checks count the COM task allocator's
// blocks (where BSTRs and SAFEARRAYs live) through an allocation spy, with OLE
// Automation's string cache switched off so that a freed string is really freed.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <utility>

#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_ptr.h"
#include "platform/com_support/com_safe_array.h"
#include "platform/com_support/com_variant.h"
#include "tests/wine/com_support/allocation_spy.h"
#include "test_classes.h"

namespace {

struct OwnerFixture : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(SwitchStringCacheOff()) << "cannot switch the string cache off";
    ASSERT_EQ(S_OK, CoRegisterMallocSpy(&spy));
  }
  void TearDown() override {
    EXPECT_EQ(0, spy.Outstanding()) << "blocks of the task allocator leaked";
    CoRevokeMallocSpy();
  }
  AllocationSpy spy;
};

TEST_F(OwnerFixture, SpySeesAForgottenString) {
  BSTR forgotten = SysAllocString(L"leak");
  EXPECT_EQ(1, spy.Outstanding());
  SysFreeString(forgotten);
  EXPECT_EQ(0, spy.Outstanding());
}

TEST_F(OwnerFixture, BstrNullsCopiesAndMoves) {
  ComBstr empty;
  EXPECT_EQ(nullptr, empty.Get());
  EXPECT_EQ(0u, empty.Length());
  EXPECT_EQ("", empty.ToNarrow(CP_ACP));
  EXPECT_EQ(nullptr, ComBstr::Copy(nullptr).Get());
  EXPECT_EQ(nullptr, ComBstr::CopyBstr(nullptr).Get());

  const wchar_t withZero[] = {L'a', L'\0', L'b'};
  ComBstr source = ComBstr::Adopt(SysAllocStringLen(withZero, 3));
  ComBstr copy = ComBstr::CopyBstr(source.Get());
  EXPECT_EQ(3u, copy.Length());  // the length is kept, inner zeros too
  EXPECT_NE(source.Get(), copy.Get());
  EXPECT_EQ(0, memcmp(withZero, copy.Get(), sizeof withZero));

  BSTR raw = copy.Get();
  ComBstr moved(std::move(copy));
  EXPECT_EQ(raw, moved.Get());
  EXPECT_EQ(nullptr, copy.Get());
  moved = std::move(source);  // frees what moved held
  EXPECT_EQ(3u, moved.Length());
  moved = std::move(moved);   // moving onto itself keeps the string
  EXPECT_EQ(3u, moved.Length());

  *moved.Out() = SysAllocString(L"out");  // Out frees the old string first
  EXPECT_EQ(std::wstring(L"out"), moved.Get());
  BSTR detached = moved.Detach();
  EXPECT_EQ(nullptr, moved.Get());
  SysFreeString(detached);
}

TEST_F(OwnerFixture, BstrFromNarrowTextUsesTheNamedCodePage) {
  EXPECT_EQ(std::wstring(L"caf\u00e9"), ComBstr::FromNarrow("caf\xC3\xA9", CP_UTF8).Get());
  EXPECT_EQ("caf\xC3\xA9", ComBstr::Copy(L"caf\u00e9").ToNarrow(CP_UTF8));
  ComBstr fromEmpty = ComBstr::FromNarrow("", CP_ACP);
  ASSERT_NE(nullptr, fromEmpty.Get());  // an empty text is an empty BSTR, never null
  EXPECT_EQ(0u, fromEmpty.Length());
}

TEST_F(OwnerFixture, VariantOwnsWhatItHolds) {
  ComVariant held;
  EXPECT_EQ(VT_EMPTY, held.Type());
  V_VT(held.Get()) = VT_BSTR;
  V_BSTR(held.Get()) = SysAllocString(L"held");

  ComVariant copy;
  ASSERT_EQ(S_OK, copy.CopyFrom(held.Get()));
  EXPECT_NE(V_BSTR(held.Get()), V_BSTR(copy.Get()));  // a deep copy

  ComVariant moved(std::move(copy));
  EXPECT_EQ(VT_EMPTY, copy.Type());
  EXPECT_EQ(std::wstring(L"held"), V_BSTR(moved.Get()));
  held = std::move(moved);  // frees the string held had
  EXPECT_EQ(VT_EMPTY, moved.Type());

  VARIANT* out = held.Out();  // cleared for an out parameter
  EXPECT_EQ(VT_EMPTY, V_VT(out));
  V_VT(out) = VT_ARRAY | VT_R8;
  V_ARRAY(out) = SafeArrayCreateVector(VT_R8, 0, 4);

  VARIANT caller;
  VariantInit(&caller);
  held.Detach(&caller);
  EXPECT_EQ(VT_EMPTY, held.Type());
  ComVariant adopted = ComVariant::Adopt(&caller);
  EXPECT_EQ(VT_EMPTY, V_VT(&caller));
  EXPECT_EQ(VT_ARRAY | VT_R8, adopted.Type());
}

TEST_F(OwnerFixture, SafeArrayVectorsLocksAndMoves) {
  ComSafeArray values = ComSafeArray::CreateVector(VT_R8, 0, 3);
  for (LONG i = 0; i < 3; ++i) {
    double v = 1.5 * i;
    ASSERT_EQ(S_OK, SafeArrayPutElement(values.Get(), &i, &v));
  }
  {
    SafeArrayLockGuard lock(values.Get());
    ASSERT_TRUE(lock.Locked());
    EXPECT_EQ(3.0, static_cast<double*>(values.Get()->pvData)[2]);
    EXPECT_EQ(DISP_E_ARRAYISLOCKED, SafeArrayDestroy(values.Get()));  // the guard holds it
  }
  SafeArrayLockGuard none(nullptr);
  EXPECT_FALSE(none.Locked());
  EXPECT_EQ(E_POINTER, none.Result());

  ComSafeArray empty = ComSafeArray::CreateVector(VT_R8, 0, 0);
  LONG upper = 0;
  ASSERT_EQ(S_OK, SafeArrayGetUBound(empty.Get(), 1, &upper));
  EXPECT_EQ(-1, upper);

  SAFEARRAY* raw = values.Get();
  ComSafeArray moved(std::move(values));
  EXPECT_EQ(raw, moved.Get());
  EXPECT_EQ(nullptr, values.Get());
  moved = std::move(empty);  // destroys the three-element array
  EXPECT_EQ(nullptr, empty.Get());
  ASSERT_EQ(S_OK, SafeArrayGetUBound(moved.Get(), 1, &upper));
  EXPECT_EQ(-1, upper);

  SAFEARRAY* detached = moved.Detach();
  ComSafeArray adopted = ComSafeArray::Adopt(detached);
  *adopted.Out() = SafeArrayCreateVector(VT_I4, 1, 2);  // Out destroys the old array first
  ASSERT_EQ(S_OK, SafeArrayGetLBound(adopted.Get(), 1, &upper));
  EXPECT_EQ(1, upper);
}

TEST_F(OwnerFixture, InterfaceReferencesCountExactly) {
  CComObject<TestSolo>* made = nullptr;
  ASSERT_EQ(S_OK, CComObject<TestSolo>::CreateInstance(&made));
  ComPtr<ITestBeta> first(made);
  EXPECT_EQ(1u, made->InternalRefCount());
  ComPtr<ITestBeta> second = first;  // a copy takes a reference
  EXPECT_EQ(2u, made->InternalRefCount());
  ComPtr<ITestBeta> third = std::move(second);  // a move does not
  EXPECT_EQ(2u, made->InternalRefCount());
  EXPECT_FALSE(second);
  third = third;  // assigning to itself keeps the reference
  EXPECT_EQ(2u, made->InternalRefCount());
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(S_OK, third.As(&unknown));
  EXPECT_EQ(3u, made->InternalRefCount());
  ComPtr<ITestAlpha> refused;
  EXPECT_EQ(E_NOINTERFACE, third.As(&refused));
  EXPECT_EQ(E_POINTER, second.As(&refused));
  unknown.Reset();
  ITestBeta* handed = third.Detach();
  EXPECT_EQ(2u, made->InternalRefCount());
  ComPtr<ITestBeta> adopted = ComPtr<ITestBeta>::Adopt(handed);
  EXPECT_EQ(2u, made->InternalRefCount());
  *adopted.Out() = nullptr;  // Out drops the reference first
  EXPECT_EQ(1u, made->InternalRefCount());
}

}  // namespace
