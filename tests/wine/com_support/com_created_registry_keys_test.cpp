// The keys one registration made along a path, and their removal after it failed: only
// the keys it created go, and only while they hold nothing; a key that was there before
// (another installation's, or one a user made) stays, empty or not.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "platform/com_support/com_created_registry_keys.h"
#include "registry_snapshot.h"

namespace {

const std::wstring kTooLong(300, L'x');  // longer than a key's name may be

struct Case {
  const char* what;
  std::vector<std::wstring> before;    // lasting keys there before the registration
  const wchar_t* volatileBefore;       // a volatile key there before, or null
  std::wstring path;                   // what the registration creates
  HRESULT created;                     // what Create gives
  const wchar_t* filledMeanwhile;      // a key made here that another fills, or null
};

// The registration's value write fails after Create (or Create itself fails part-way),
// and it takes back what it made: the registry is as it was, but for a key another
// filled in between, which stays with its parents.
TEST(ComCreatedRegistryKeys, AFailedRegistrationTakesBackOnlyTheKeysItMadeThatHoldNothing) {
  const Case cases[] = {
      {"nothing there before", {}, nullptr, L"A\\B\\C", S_OK, nullptr},
      {"the outer keys there before", {L"A\\B"}, nullptr, L"A\\B\\C\\D", S_OK, nullptr},
      {"every key there before, the innermost empty", {L"A\\B\\C"}, nullptr, L"A\\B\\C", S_OK,
       nullptr},
      {"a volatile key there before, which takes no lasting key below it", {L"A"}, L"A\\B",
       L"A\\B\\C", HRESULT_FROM_WIN32(ERROR_CHILD_MUST_BE_VOLATILE), nullptr},
      {"keys made before one that cannot be", {L"A"}, nullptr, L"A\\B\\C\\" + kTooLong,
       HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER), nullptr},
      {"a key made and filled by another in between", {L"A"}, nullptr, L"A\\B\\C\\D", S_OK,
       L"A\\B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchKey root(L"created");
    for (const std::wstring& key : c.before) root.Add(key);
    if (c.volatileBefore != nullptr) {
      HKEY key = nullptr;
      ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root.Get(), c.volatileBefore, 0, nullptr,
                                               REG_OPTION_VOLATILE, KEY_WRITE, nullptr, &key,
                                               nullptr));
      RegCloseKey(key);
    }
    const RegistrySnapshot before = TakeSnapshot(root.Get());

    ComCreatedRegistryKeys made(root.Get());
    ComRegistryKey innermost;
    EXPECT_EQ(c.created, made.Create(c.path, KEY_SET_VALUE, &innermost));
    EXPECT_EQ(SUCCEEDED(c.created), innermost.Get() != nullptr);
    innermost.Close();
    if (c.filledMeanwhile != nullptr) root.Add(c.filledMeanwhile, {{L"", L"another's"}});
    EXPECT_EQ(S_OK, made.RemoveEmpty());

    if (c.filledMeanwhile == nullptr) {
      EXPECT_EQ(before, TakeSnapshot(root.Get()));
    } else {
      EXPECT_EQ(L"another's", root.Value(c.filledMeanwhile, L""));
      EXPECT_FALSE(root.Exists(c.path));
    }
  }
}

// The innermost key is opened for what the registration asked: its value can be written.
TEST(ComCreatedRegistryKeys, TheInnermostKeyIsOpenedForTheAccessAsked) {
  ScratchKey root(L"created");
  ComCreatedRegistryKeys made(root.Get());
  ComRegistryKey entry;
  ASSERT_EQ(S_OK, made.Create(L"A\\B", KEY_SET_VALUE, &entry));
  const wchar_t text[] = L"file";
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(entry.Get(), nullptr, 0, REG_SZ,
                                          reinterpret_cast<const BYTE*>(text), sizeof text));
  entry.Close();
  EXPECT_EQ(S_OK, made.RemoveEmpty());  // the entry holds its value: nothing goes
  EXPECT_EQ(L"file", root.Value(L"A\\B", L""));
}

// An existing key that the registration makes nothing in is only looked at: a caller
// allowed to read it but not to create below it (as a user below the machine's TypeLib
// key) still makes the entry further down, in a key it may create in.
TEST(ComCreatedRegistryKeys, AKeyThatIsThereIsOnlyLookedAt) {
  ScratchKey root(L"created");
  root.Add(L"A\\B");
  ComRegistryKey outer;
  ASSERT_EQ(ERROR_SUCCESS,
            RegOpenKeyExW(root.Get(), L"A", 0, READ_CONTROL | WRITE_DAC, outer.Out()));
  // Everyone may read A (KEY_READ), change its rights back (WRITE_DAC) and delete it
  // (DELETE), but create nothing in it.
  PSECURITY_DESCRIPTOR readOnly = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"D:P(A;;0x70019;;;WD)", SDDL_REVISION_1, &readOnly, nullptr));
  ASSERT_EQ(ERROR_SUCCESS, RegSetKeySecurity(outer.Get(), DACL_SECURITY_INFORMATION, readOnly));
  LocalFree(readOnly);
  ComRegistryKey denied;
  ASSERT_EQ(ERROR_ACCESS_DENIED,
            RegOpenKeyExW(root.Get(), L"A", 0, KEY_CREATE_SUB_KEY, denied.Out()))
      << "the system grants what A's rights deny: the case cannot be shown here";

  ComCreatedRegistryKeys made(root.Get());
  ComRegistryKey entry;
  EXPECT_EQ(S_OK, made.Create(L"A\\B\\C", KEY_SET_VALUE, &entry));
  EXPECT_NE(entry.Get(), nullptr);
  entry.Close();
  EXPECT_TRUE(root.Exists(L"A\\B\\C"));
  EXPECT_EQ(S_OK, made.RemoveEmpty());
  EXPECT_FALSE(root.Exists(L"A\\B\\C"));
  EXPECT_TRUE(root.Exists(L"A\\B"));

  PSECURITY_DESCRIPTOR open = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;0xf003f;;;WD)",
                                                                  SDDL_REVISION_1, &open, nullptr));
  EXPECT_EQ(ERROR_SUCCESS, RegSetKeySecurity(outer.Get(), DACL_SECURITY_INFORMATION, open));
  LocalFree(open);
}

}  // namespace
