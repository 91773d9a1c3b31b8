// Error information as a COM client reads it back: ISupportErrorInfo first, then
// GetErrorInfo, which takes the information and clears it.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_ptr.h"
#include "test_classes.h"

namespace {

// Raises error information, through a failing method or SetComErrorInfo, and reads it back as a
// client does. TakeErrorInfo empties the calling thread's error object into a ReadBack, so a test
// can take what was reported only once and compares the copy.
struct ReadBack {
  std::wstring description, source, helpFile;
  GUID iid{};
  // Starts at a value no test expects, so a context of 0 must really have been read.
  DWORD helpContext = 99;
};

ReadBack TakeErrorInfo() {
  ComPtr<IErrorInfo> info;
  EXPECT_EQ(S_OK, GetErrorInfo(0, info.Out()));
  ReadBack result;
  // With nothing to read, the defaults go back and the test fails on its comparisons instead of
  // calling through null.
  if (!info) return result;
  ComBstr text;
  EXPECT_EQ(S_OK, info->GetDescription(text.Out()));
  // A null BSTR stands for an empty string, but std::wstring cannot be built from a null pointer.
  result.description = text.Get() ? text.Get() : L"";
  EXPECT_EQ(S_OK, info->GetSource(text.Out()));
  result.source = text.Get() ? text.Get() : L"";
  EXPECT_EQ(S_OK, info->GetHelpFile(text.Out()));
  result.helpFile = text.Get() ? text.Get() : L"";
  EXPECT_EQ(S_OK, info->GetGUID(&result.iid));
  EXPECT_EQ(S_OK, info->GetHelpContext(&result.helpContext));
  return result;
}

TEST(ErrorInfo, ClientReadsWhatAMethodReported) {
  ComPtr<ITestBeta> beta;
  ASSERT_EQ(S_OK, TestDescribed::CreateInstance(nullptr, IID_ITestBeta, beta.OutVoid()));
  long value = 0;
  ASSERT_EQ(TestDescribed::kBetaFailure, beta->Beta(&value));

  // These calls come between the failure and the reading, so they also show that asking for
  // support leaves the pending information in place.
  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(S_OK, beta.As(&support));
  EXPECT_EQ(S_OK, support->InterfaceSupportsErrorInfo(IID_ITestBeta));
  const ReadBack info = TakeErrorInfo();
  EXPECT_EQ(L"Beta failed.", info.description);
  EXPECT_EQ(L"ComSupportTest.TestCounter.1", info.source);
  EXPECT_TRUE(IsEqualGUID(IID_ITestBeta, info.iid));
  EXPECT_EQ(L"test.chm", info.helpFile);
  EXPECT_EQ(3u, info.helpContext);

  IErrorInfo* again = nullptr;
  EXPECT_EQ(S_FALSE, GetErrorInfo(0, &again));  // taken and cleared
  EXPECT_EQ(nullptr, again);
}

TEST(ErrorInfo, HelpIsLeftOutWithoutAContext) {
  // A help context of 0 drops the file name given with it; the failure from Beta, with context 3,
  // keeps its file.
  ASSERT_EQ(S_OK, SetComErrorInfo(L"No help.", L"Source.1", IID_ITestAlpha, L"ignored.chm", 0));
  const ReadBack info = TakeErrorInfo();
  EXPECT_EQ(L"No help.", info.description);
  EXPECT_EQ(L"", info.helpFile);
  EXPECT_EQ(0u, info.helpContext);
}

TEST(ErrorInfo, NullTextsAreEmpty) {
  ASSERT_EQ(S_OK, SetComErrorInfo(nullptr, nullptr, GUID_NULL));
  const ReadBack info = TakeErrorInfo();
  EXPECT_EQ(L"", info.description);
  EXPECT_EQ(L"", info.source);
  EXPECT_TRUE(IsEqualGUID(GUID_NULL, info.iid));
}

TEST(ErrorInfo, SupportIsAnsweredFromTheClassList) {
  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(S_OK, TestDescribed::CreateInstance(nullptr, IID_ISupportErrorInfo, support.OutVoid()));
  struct Case {
    const IID* iid;
    HRESULT expected;
  };
  const Case cases[] = {
      {&IID_ITestBeta, S_OK},          {&IID_IProvideClassInfo, S_OK},
      {&IID_IProvideClassInfo2, S_OK}, {&IID_ITestAlpha, S_FALSE},
      {&IID_ISupportErrorInfo, S_FALSE}, {&IID_IUnknown, S_FALSE},
  };
  // S_FALSE is a success code, so the exact value is compared. ISupportErrorInfo gets S_FALSE
  // although the object implements it.
  for (const Case& c : cases) EXPECT_EQ(c.expected, support->InterfaceSupportsErrorInfo(*c.iid));
}

}  // namespace
