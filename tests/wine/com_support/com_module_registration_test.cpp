// Server registration by the module base: the AppID script, each class's script in map
// order, the type library; and the exact reverse. HKEY_CLASSES_ROOT (or the user's key)
// is sent to a scratch key for the test, so the prefix's own classes stay untouched.
#include <gtest/gtest.h>

#include <cwchar>
#include <iterator>
#include <string>

#include "platform/com_support/com_code_module.h"
#include "platform/com_support/com_module.h"
#include "registry_snapshot.h"
#include "test_classes.h"

namespace {

const GUID kAppId = {0x8C1E4B3A, 0x0D2F, 0x4E6B, {0x9A, 0x7C, 0x5F, 0x3E, 0x2D, 0x1C, 0x0B, 0x9A}};
const wchar_t kAppIdText[] = L"{8c1e4b3a-0d2f-4e6b-9a7c-5f3e2d1c0b9a}";
const wchar_t kCounterKey[] = L"CLSID\\{6e0b3a11-2c4d-4f7e-9a51-0c3d5b7e9a20}";
const wchar_t kSoloKey[] = L"CLSID\\{6e0b3a11-2c4d-4f7e-9a51-0c3d5b7e9a21}";
const wchar_t kTypeLibKey[] = L"TypeLib\\{6e0b3a11-2c4d-4f7e-9a51-0c3d5b7e9a10}\\2.5";

const ComObjectMapEntry kObjects[] = {
    ComObjectEntryNotCreatable<TestSolo>(203),
    ComObjectEntry<TestCounter>(202),
};

class TestModule : public ComModule {
 public:
  TestModule() : ComModule(ComModuleSettings{kObjects, 2, &kAppId, 201}) {}
};

// The same module with the counter's script missing.
const ComObjectMapEntry kBrokenObjects[] = {
    ComObjectEntry<TestCounter>(299),  // no such resource
    ComObjectEntryNotCreatable<TestSolo>(203),
};

class BrokenModule : public ComModule {
 public:
  BrokenModule() : ComModule(ComModuleSettings{kBrokenObjects, 2, &kAppId, 201}) {}
};

// The keys every machine has below its classes root.
void AddMachineKeys(ScratchKey& classes) {
  for (const wchar_t* key : {L"AppID", L"CLSID", L"TypeLib", L"Interface"}) classes.Add(key);
}

TEST(ModuleRegistration, RegistersEverythingAndItsReverseLeavesTheRootAsFound) {
  ScratchKey classes(L"classes");
  AddMachineKeys(classes);
  const RegistrySnapshot before = TakeSnapshot(classes.Get());
  const LCID callerLocale = GetThreadLocale();
  TestModule module;
  {
    PredefinedKeyOverride toScratch(HKEY_CLASSES_ROOT, classes.Get());
    ASSERT_EQ(S_OK, module.RegisterServer(true));
  }
  EXPECT_EQ(callerLocale, GetThreadLocale());
  EXPECT_EQ(L"ComSupportTestLib", classes.Value(std::wstring(L"AppID\\") + kAppIdText, L""));
  EXPECT_EQ(kAppIdText, classes.Value(L"AppID\\test_com_support.exe", L"AppID"));
  EXPECT_EQ(ComCodeModulePath(), classes.Value(std::wstring(kCounterKey) + L"\\InprocServer32", L""));
  EXPECT_EQ(kAppIdText, classes.Value(kCounterKey, L"AppID"));
  EXPECT_EQ(L"{6e0b3a11-2c4d-4f7e-9a51-0c3d5b7e9a20}",
            classes.Value(L"ComSupportTest.TestCounter.1\\CLSID", L""));
  EXPECT_EQ(L"TestSolo Class", classes.Value(kSoloKey, L""));
  // The library is registered for its own locale and for the neutral one.
  for (const wchar_t* locale : {L"\\409\\win64", L"\\0\\win64"})
    EXPECT_EQ(ComCodeModulePath(), classes.Value(std::wstring(kTypeLibKey) + locale, L""));
  {
    PredefinedKeyOverride toScratch(HKEY_CLASSES_ROOT, classes.Get());
    ASSERT_EQ(S_OK, module.UnregisterServer(true));
  }
  EXPECT_EQ(before, TakeSnapshot(classes.Get()));
}

TEST(ModuleRegistration, PerUserRegistrationWritesBelowTheUsersClasses) {
  ScratchKey classes(L"classes");
  ScratchKey user(L"user");
  const RegistrySnapshot machineBefore = TakeSnapshot(classes.Get());
  TestModule module;
  module.SetPerUserRegistration();
  EXPECT_TRUE(module.PerUserRegistration());
  PredefinedKeyOverride machine(HKEY_CLASSES_ROOT, classes.Get());
  PredefinedKeyOverride currentUser(HKEY_CURRENT_USER, user.Get());
  ASSERT_EQ(S_OK, module.RegisterServer(false));
  EXPECT_TRUE(user.Exists(std::wstring(L"Software\\Classes\\") + kCounterKey));
  EXPECT_TRUE(user.Exists(std::wstring(L"Software\\Classes\\AppID\\") + kAppIdText));
  EXPECT_EQ(machineBefore, TakeSnapshot(classes.Get()));
  ASSERT_EQ(S_OK, module.UnregisterServer(false));
  EXPECT_FALSE(user.Exists(std::wstring(L"Software\\Classes\\") + kCounterKey));
  EXPECT_FALSE(user.Exists(L"Software\\Classes\\ComSupportTest.TestCounter.1"));
}

TEST(ModuleRegistration, FirstFailureStopsTheSteps) {
  ScratchKey classes(L"classes");
  AddMachineKeys(classes);
  BrokenModule module;
  PredefinedKeyOverride toScratch(HKEY_CLASSES_ROOT, classes.Get());
  EXPECT_TRUE(FAILED(module.RegisterServer(true)));
  EXPECT_TRUE(classes.Exists(std::wstring(L"AppID\\") + kAppIdText));  // not undone
  EXPECT_FALSE(classes.Exists(kSoloKey));
  EXPECT_FALSE(classes.Exists(kTypeLibKey));
}

// A registration that stopped part-way is taken back whole: unregistration runs every
// step past a failing one (here a class whose script is missing) and returns the failure.
TEST(ModuleRegistration, UnregistrationGoesOnPastAFailure) {
  ScratchKey classes(L"classes");
  AddMachineKeys(classes);
  PredefinedKeyOverride toScratch(HKEY_CLASSES_ROOT, classes.Get());
  TestModule module;
  ASSERT_EQ(S_OK, module.RegisterServer(true));
  BrokenModule brokenModule;
  EXPECT_TRUE(FAILED(brokenModule.UnregisterServer(true)));
  EXPECT_FALSE(classes.Exists(kSoloKey));
  EXPECT_FALSE(classes.Exists(kTypeLibKey));
  EXPECT_FALSE(classes.Exists(std::wstring(L"AppID\\") + kAppIdText));
  EXPECT_TRUE(classes.Exists(kCounterKey));  // its script is the missing one
}

// Each line of a snapshot below `key` (the key itself among them) dropped.
RegistrySnapshot Without(RegistrySnapshot snapshot, const std::wstring& key) {
  for (auto line = snapshot.begin(); line != snapshot.end();) {
    const bool below = line->first.compare(0, key.size(), key) == 0 &&
                       (line->first.size() == key.size() || line->first[key.size()] == L'\\');
    line = below ? snapshot.erase(line) : std::next(line);
  }
  return snapshot;
}

// The type library's neutral-locale entry cannot be written (a lasting key cannot go
// below a volatile one): registration fails with the registry's status and keeps the
// version and locale keys that were there before it, beside what the system's step
// wrote. The unregistration that follows takes the library's registration away, and with
// it those keys, which hold nothing of anyone's (an empty locale key; a version key that
// names no file); everything else stays as it was.
TEST(ModuleRegistration, AFailedWriteKeepsAKeyThatWasThereBefore) {
  ScratchKey classes(L"classes");
  AddMachineKeys(classes);
  classes.Add(kTypeLibKey);
  HKEY locale = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(classes.Get(), (std::wstring(kTypeLibKey) + L"\\0").c_str(),
                                           0, nullptr, REG_OPTION_VOLATILE, KEY_WRITE, nullptr,
                                           &locale, nullptr));
  RegCloseKey(locale);
  const RegistrySnapshot planted = TakeSnapshot(classes.Get());
  TestModule module;
  PredefinedKeyOverride toScratch(HKEY_CLASSES_ROOT, classes.Get());
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_CHILD_MUST_BE_VOLATILE), module.RegisterServer(true));
  const RegistrySnapshot failed = TakeSnapshot(classes.Get());
  for (const auto& line : planted) {
    EXPECT_EQ(1u, failed.count(line.first)) << "gone: " << ::testing::PrintToString(line.first);
  }
  EXPECT_TRUE(classes.Exists(std::wstring(kTypeLibKey) + L"\\409\\win64"));  // not undone
  EXPECT_FALSE(classes.Exists(std::wstring(kTypeLibKey) + L"\\0\\win64"));
  EXPECT_EQ(S_OK, module.UnregisterServer(true));
  const std::wstring library(kTypeLibKey, std::wcslen(kTypeLibKey) - std::wcslen(L"\\2.5"));
  EXPECT_EQ(Without(planted, library), TakeSnapshot(classes.Get()));
  EXPECT_FALSE(classes.Exists(library));
}

// Both locale entries of the library are gone, so the system's unregistration fails and
// the interfaces' keys are taken without it: of the interfaces it registers (those
// marked for automation) what it wrote, and nothing else. An interface it does not
// register keeps the key another program gave it, though that key names this library;
// a value another program added to a registered interface's key keeps that key and its
// name.
TEST(ModuleRegistration, UnregistrationWithoutTheSystemTakesOnlyWhatTheSystemWrote) {
  ScratchKey classes(L"classes");
  AddMachineKeys(classes);
  const std::wstring delta = L"Interface\\{6E0B3A11-2C4D-4F7E-9A51-0C3D5B7E9A04}";
  const std::wstring alpha = L"Interface\\{6E0B3A11-2C4D-4F7E-9A51-0C3D5B7E9A01}";
  const std::wstring beta = L"Interface\\{6E0B3A11-2C4D-4F7E-9A51-0C3D5B7E9A02}";
  TestModule module;
  PredefinedKeyOverride toScratch(HKEY_CLASSES_ROOT, classes.Get());
  ASSERT_EQ(S_OK, module.RegisterServer(true));
  ASSERT_FALSE(classes.Exists(delta)) << "the system registered an interface not for automation";
  ASSERT_TRUE(classes.Exists(alpha + L"\\ProxyStubClsid32"));
  classes.Add(delta, {{L"", L"ITestDelta"}});
  classes.Add(delta + L"\\ProxyStubClsid32", {{L"", L"{6E0B3A11-2C4D-4F7E-9A51-0C3D5B7E9AEE}"}});
  classes.Add(delta + L"\\TypeLib",
              {{L"", L"{6E0B3A11-2C4D-4F7E-9A51-0C3D5B7E9A10}"}, {L"Version", L"2.5"}});
  classes.Add(beta, {{L"Added", L"by another program"}});
  for (const wchar_t* locale : {L"\\409\\win64", L"\\0\\win64"})
    ASSERT_EQ(ERROR_SUCCESS,
              RegDeleteKeyW(classes.Get(), (std::wstring(kTypeLibKey) + locale).c_str()));
  const RegistrySnapshot before = TakeSnapshot(classes.Get());
  EXPECT_TRUE(FAILED(module.UnregisterServer(true)));
  const RegistrySnapshot after = TakeSnapshot(classes.Get());
  for (const auto& line : before) {
    if (line.first.compare(0, delta.size(), delta) != 0) continue;
    const auto kept = after.find(line.first);
    ASSERT_NE(kept, after.end()) << "gone: " << ::testing::PrintToString(line.first);
    EXPECT_TRUE(kept->second == line.second) << "changed: " << ::testing::PrintToString(line.first);
  }
  EXPECT_FALSE(classes.Exists(alpha));
  EXPECT_TRUE(classes.Exists(beta));
  EXPECT_EQ(L"by another program", classes.Value(beta, L"Added"));
  EXPECT_EQ(L"ITestBeta", classes.Value(beta, L""));
  for (const wchar_t* subkey : {L"\\ProxyStubClsid", L"\\ProxyStubClsid32", L"\\TypeLib"})
    EXPECT_FALSE(classes.Exists(beta + subkey)) << ::testing::PrintToString(std::wstring(subkey));
}

}  // namespace
