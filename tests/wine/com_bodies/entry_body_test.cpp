// The entry-body pattern on a stand-in object: order of the checks, what is touched
// before the adaptor runs, the lock and the call-context stack on every way out, and
// exceptions that reach a body.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "fake_object.h"
#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_ptr.h"
#include "platform/com_support/com_safe_array.h"

namespace {

// The casts are needed because these literals are unsigned while HRESULT is signed; the top bit
// makes both count as failures.
constexpr HRESULT kNotInitialized = static_cast<HRESULT>(0x8004701D);
constexpr HRESULT kNullPointer = static_cast<HRESULT>(0x80047058);

// Each test gets a fresh FakeObject and calls it through an interface pointer. The body under test
// makes its checks, then runs the adaptor, which the fake records in calls before it invokes
// action; refusals by a session land in reports.
class EntryBody : public ::testing::Test {
 protected:
  void TearDown() override {
    // Every way out leaves the object unlocked and the stack as it found it.
    EXPECT_EQ(0, object.lockDepth);
    EXPECT_TRUE(object.driver.stack.empty());
  }
  IIviDriverUtility* Utility() { return &object; }
  IQORBRTDSimulatorChannelPreset* Preset() { return &object; }

  FakeObject object;
};

// Both ErrorQuery arguments are null as well, so kNotInitialized rather than kNullPointer shows
// which check comes first.
TEST_F(EntryBody, UninitializedIsRefusedBeforeAnyPointerIsLookedAt) {
  object.initialized = false;
  QORBRTDSimulatorPresetModeEnum mode = static_cast<QORBRTDSimulatorPresetModeEnum>(1234);
  EXPECT_EQ(kNotInitialized, Utility()->ErrorQuery(nullptr, nullptr));
  EXPECT_EQ(kNotInitialized, Preset()->get_Mode(&mode));
  ASSERT_EQ(2u, object.reports.size());
  EXPECT_EQ(0x0Cu, object.reports[0].id);
  EXPECT_TRUE(object.reports[0].inserts.empty());
  // Reported with the method's own context pushed, so that the error names it.
  EXPECT_EQ("ErrorQuery", object.reports[0].methodOnStack);
  EXPECT_EQ(1234, mode);  // a refused call clears nothing
  EXPECT_TRUE(object.calls.empty());
}

TEST_F(EntryBody, FirstNullPointerInDeclarationOrderIsNamed) {
  // A marker: the second call passes a valid ErrorCode with a null ErrorMessage, and code must
  // still be 77 after that refusal.
  LONG code = 77;
  BSTR message = nullptr;
  EXPECT_EQ(kNullPointer, Utility()->ErrorQuery(nullptr, nullptr));
  EXPECT_EQ(kNullPointer, Utility()->ErrorQuery(&code, nullptr));
  EXPECT_EQ(kNullPointer, Utility()->SelfTest(nullptr, &message));
  EXPECT_EQ(kNullPointer, Preset()->get_Mode(nullptr));
  EXPECT_EQ(kNullPointer, Preset()->PutPresetPoints(nullptr));
  EXPECT_EQ(kNullPointer, Preset()->GetPresetPoints(nullptr));
  // Row i belongs to the i-th call above, so calls and rows must keep the same order.
  const std::vector<MessageInserts> expected = {
      {"ErrorQuery", "ErrorCode"},         {"ErrorQuery", "ErrorMessage"},
      {"SelfTest", "TestResult"},          {"get_Mode", "val"},
      {"PutPresetPoints", "PresetPoints"}, {"GetPresetPoints", "PresetPoints"}};
  ASSERT_EQ(expected.size(), object.reports.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(0x16u, object.reports[i].id);
    EXPECT_EQ(expected[i], object.reports[i].inserts);
  }
  EXPECT_EQ(77, code);
  EXPECT_TRUE(object.calls.empty());
}

TEST_F(EntryBody, RetvalIsClearedAndOtherOutputsKeptBeforeTheAdaptor) {
  QORBRTDSimulatorPresetModeEnum mode = static_cast<QORBRTDSimulatorPresetModeEnum>(1234);
  // Starts at -1, so the 0 expected later proves both that action ran and that the body had
  // overwritten 1234 before it.
  int modeSeen = -1;
  object.action = [&] {
    modeSeen = mode;
    return S_OK;
  };
  EXPECT_EQ(S_OK, Preset()->get_Mode(&mode));
  EXPECT_EQ(0, modeSeen);

  LONG result = 5;
  ComBstr message = ComBstr::Copy(L"kept");
  BSTR passed = message.Get();
  ComSafeArray points = ComSafeArray::CreateVector(VT_R8, 0, 2);
  SAFEARRAY* pointsPassed = points.Get();
  SAFEARRAY* pointsArgument = pointsPassed;
  bool kept = false;
  object.action = [&] {
    // result must still be 5 in both calls: the body leaves SelfTest's outputs alone and this
    // action writes nothing to them.
    kept = result == 5 && message.Get() == passed && pointsArgument == pointsPassed;
    return S_OK;
  };
  BSTR messageArgument = message.Get();
  EXPECT_EQ(S_OK, Utility()->SelfTest(&result, &messageArgument));
  EXPECT_TRUE(kept);
  EXPECT_EQ(S_OK, Preset()->GetPresetPoints(&pointsArgument));
  EXPECT_TRUE(kept);
}

TEST_F(EntryBody, AdaptorRunsLockedUnderItsOwnContextWithNoPendingError) {
  ComPtr<ICreateErrorInfo> stale;
  ASSERT_EQ(S_OK, CreateErrorInfo(stale.Out()));
  ComPtr<IErrorInfo> staleInfo;
  ASSERT_EQ(S_OK, stale.As(&staleInfo));
  // Plants an old error on the thread. The body has to clear it before the adaptor runs, or
  // GetErrorInfo inside action would return S_OK rather than S_FALSE.
  ASSERT_EQ(S_OK, SetErrorInfo(0, staleInfo.Get()));
  HRESULT pending = S_OK;
  object.action = [&] {
    IErrorInfo* info = nullptr;
    pending = GetErrorInfo(0, &info);
    if (info) info->Release();
    return static_cast<HRESULT>(0x80044001);
  };
  // A failing adaptor's result comes back unchanged.
  EXPECT_EQ(static_cast<HRESULT>(0x80044001), Utility()->Disable());
  EXPECT_EQ(S_FALSE, pending);
  ASSERT_EQ(1u, object.calls.size());
  EXPECT_EQ("Disable", object.calls[0].name);
  EXPECT_TRUE(object.calls[0].lockHeld);
  EXPECT_EQ("Disable", object.calls[0].methodOnStack);
}

TEST_F(EntryBody, NestedBodyStacksAboveItsCallerAndRestoresIt) {
  std::vector<size_t> depths;
  object.action = [&] {
    depths.push_back(object.driver.stack.size());
    // The same action serves both bodies. In the outer run calls holds one entry, so it enters
    // Reset; there calls holds two and it returns, which gives depths 1 and 2. The outer body
    // still holds the lock, so the same thread must be able to take it again.
    if (object.calls.size() == 1) return Utility()->Reset();  // from inside ResetWithDefaults
    return S_OK;
  };
  EXPECT_EQ(S_OK, Utility()->ResetWithDefaults());
  ASSERT_EQ(2u, object.calls.size());
  EXPECT_EQ("ResetWithDefaults", object.calls[0].methodOnStack);
  EXPECT_EQ("Reset", object.calls[1].methodOnStack);
  EXPECT_EQ((std::vector<size_t>{1, 2}), depths);
}

TEST_F(EntryBody, ExceptionsEndTheCallWithTheirResults) {
  // An exception must not cross a COM call, so the body turns it into an HRESULT. The return type
  // is spelled out because a lambda that just throws would deduce void.
  object.action = []() -> HRESULT { throw std::bad_alloc(); };
  EXPECT_EQ(E_OUTOFMEMORY, Utility()->Reset());
  object.action = []() -> HRESULT { throw std::runtime_error("anything"); };
  EXPECT_EQ(E_UNEXPECTED, Utility()->Reset());
  // An int is no std::exception, so a handler for that type alone would miss it.
  object.action = []() -> HRESULT { throw 42; };
  EXPECT_EQ(E_UNEXPECTED, Preset()->put_Mode(QORBRTDSimulatorPresetModeCyclic));
}

TEST_F(EntryBody, CallContextIsMadeOnceAndNamesTheDeclaringInterface) {
  std::vector<const CCallContext*> seen;
  object.action = [&] {
    seen.push_back(object.driver.stack.back());
    return S_OK;
  };
  EXPECT_EQ(S_OK, Utility()->LockObject());
  EXPECT_EQ(S_OK, Utility()->LockObject());
  EXPECT_EQ(S_OK, Preset()->put_Mode(QORBRTDSimulatorPresetModeEnd));
  ASSERT_EQ(3u, seen.size());
  // Compares addresses, not contents: both calls must use one CCallContext, which has to outlive
  // them because seen is read after they return.
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ("IIviDriverUtility", seen[0]->GetInterfaceName());
  EXPECT_TRUE(IsEqualIID(__uuidof(IIviDriverUtility), seen[0]->GetIid()));
  EXPECT_EQ("IQORBRTDSimulatorChannelPreset.Mode", seen[2]->GetDisplayName());
}

TEST_F(EntryBody, DetachedObjectReachesNothingAndSetsErrorInformation) {
  object.detached = true;
  QORBRTDSimulatorPresetModeEnum mode = static_cast<QORBRTDSimulatorPresetModeEnum>(7);
  EXPECT_EQ(kNotInitialized, Preset()->get_Mode(&mode));
  // 7 must survive: the refusal comes before the step that would clear the retval to 0.
  EXPECT_EQ(7, mode);
  EXPECT_TRUE(object.calls.empty());
  EXPECT_TRUE(object.reports.empty());  // not through a session reporter
  IErrorInfo* raw = nullptr;
  // With no reporter involved, the body itself must leave the interface id and the text in the
  // thread's error object.
  ASSERT_EQ(S_OK, GetErrorInfo(0, &raw));
  ComPtr<IErrorInfo> info = ComPtr<IErrorInfo>::Adopt(raw);
  GUID iid{};
  ASSERT_EQ(S_OK, info->GetGUID(&iid));
  EXPECT_TRUE(IsEqualIID(__uuidof(IQORBRTDSimulatorChannelPreset), iid));
  ComBstr description;
  ASSERT_EQ(S_OK, info->GetDescription(description.Out()));
  EXPECT_EQ(
      std::wstring(L"QORBRTDSimulator: A connection to the instrument has not been established."),
      std::wstring(description.Get(), description.Length()));
}

}  // namespace
