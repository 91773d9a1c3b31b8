// Registry scripts run against the registry below a scratch key: what registration
// writes, that unregistration leaves the registry exactly as found, and that a faulty
// script writes nothing.
#include <gtest/gtest.h>

#include <string>

#include "platform/com_support/com_code_module.h"
#include "platform/com_support/com_registrar.h"
#include "registry_snapshot.h"

namespace {

// Runs registration scripts below a scratch key and judges them by comparing registry snapshots
// taken before and after. The script holds the cases that matter: shared keys marked keep, a class
// key marked replace, and a plain key that may already hold other content. Names between percent
// signs are filled in from Words. Passing true to Run registers and passing false undoes it, and a
// script with a fault must fail before its first write.
const char kScript[] = R"(
key "AppID" keep {
  key "%APPID%" { default "TestLib" }
}
key "CLSID" keep {
  key "%CLSID%" replace {
    default "Test Class"
    key "InprocServer32" {
      default "%MODULE%"
      string "ThreadingModel" "Both"
    }
    string "AppID" "%APPID%"
    dword "Flags" 0x2A
  }
}
key "Test.Class.1" {
  default "Test Class"
  key "CLSID" { default "%CLSID%" }
}
)";

// The same identifier as the CLSID entry in Words and the tail of kClassKey; all three have to
// change together, or the lookups miss what the script wrote.
const wchar_t kClsid[] = L"{6e0b3a11-2c4d-4f7e-9a51-0c3d5b7e9a20}";
const wchar_t kClassKey[] = L"CLSID\\{6e0b3a11-2c4d-4f7e-9a51-0c3d5b7e9a20}";

// The names are given without the percent signs that surround them in a script.
RegistryReplacements Words() {
  return {{"APPID", "{8c1e4b3a-0d2f-4e6b-9a7c-5f3e2d1c0b9a}"},
          {"CLSID", "{6e0b3a11-2c4d-4f7e-9a51-0c3d5b7e9a20}"},
          {"MODULE", "Z:\\drivers\\t\xC3\xA9st.dll"}};  // UTF-8 reaches the registry as text
}

// The shared keys exist already, as on every machine, and hold things of others.
struct RegistrarFixture : ::testing::Test {
  // Adds what unregistration must not touch: a foreign value and a foreign class under a shared
  // key, and a subkey inside the script's plain key. They are there before any snapshot, so losing
  // one makes the comparison fail.
  void SetUp() override {
    scratch.Add(L"AppID");
    scratch.Add(L"CLSID", {{L"Foreign", L"theirs"}});
    scratch.Add(L"CLSID\\{00000000-1111-2222-3333-444444444444}", {{L"", L"Other Class"}});
    scratch.Add(L"Test.Class.1\\Shell", {{L"Keep", L"me"}});  // a key the script also names
  }
  ScratchKey scratch{L"registrar"};
};

TEST_F(RegistrarFixture, RegistersTheScriptAndItsReverseLeavesTheRegistryAsFound) {
  const RegistrySnapshot before = TakeSnapshot(scratch.Get());
  ComRegistrar registrar(scratch.Get(), Words());
  ASSERT_EQ(S_OK, registrar.Run(kScript, true)) << registrar.ErrorMessage();

  const std::wstring server = std::wstring(kClassKey) + L"\\InprocServer32";
  EXPECT_EQ(L"Test Class", scratch.Value(kClassKey, L""));
  // The two UTF-8 bytes C3 A9 of the replacement arrive as the one character U+00E9.
  EXPECT_EQ(L"Z:\\drivers\\t\u00e9st.dll", scratch.Value(server, L""));
  EXPECT_EQ(L"Both", scratch.Value(server, L"ThreadingModel"));
  EXPECT_EQ(L"{8c1e4b3a-0d2f-4e6b-9a7c-5f3e2d1c0b9a}", scratch.Value(kClassKey, L"AppID"));
  // The script's 0x2A is 2 times 16 plus 10, and the helper gives a number back as decimal text.
  EXPECT_EQ(L"42", scratch.Value(kClassKey, L"Flags"));
  EXPECT_EQ(L"TestLib", scratch.Value(L"AppID\\{8c1e4b3a-0d2f-4e6b-9a7c-5f3e2d1c0b9a}", L""));
  EXPECT_EQ(kClsid, scratch.Value(L"Test.Class.1\\CLSID", L""));
  // Test.Class.1 is marked neither keep nor replace, so registration adds to it and leaves the
  // subkey already there.
  EXPECT_EQ(L"me", scratch.Value(L"Test.Class.1\\Shell", L"Keep"));

  ASSERT_EQ(S_OK, registrar.Run(kScript, false));
  EXPECT_EQ(before, TakeSnapshot(scratch.Get()));
}

TEST_F(RegistrarFixture, RegisteringTwiceIsLikeOnce) {
  const RegistrySnapshot before = TakeSnapshot(scratch.Get());
  ComRegistrar registrar(scratch.Get(), Words());
  ASSERT_EQ(S_OK, registrar.Run(kScript, true));
  const RegistrySnapshot once = TakeSnapshot(scratch.Get());
  ASSERT_EQ(S_OK, registrar.Run(kScript, true));
  EXPECT_EQ(once, TakeSnapshot(scratch.Get()));
  // One reverse run undoes both registrations: nothing counts how often the script ran.
  ASSERT_EQ(S_OK, registrar.Run(kScript, false));
  EXPECT_EQ(before, TakeSnapshot(scratch.Get()));
}

TEST_F(RegistrarFixture, ReplacedKeyLosesWhatWasBelowIt) {
  // Put below the class key before registration, to show that replace empties the key instead of
  // merging into it.
  scratch.Add(std::wstring(kClassKey) + L"\\Stale", {{L"Old", L"value"}});
  ComRegistrar registrar(scratch.Get(), Words());
  ASSERT_EQ(S_OK, registrar.Run(kScript, true));
  EXPECT_FALSE(scratch.Exists(std::wstring(kClassKey) + L"\\Stale"));
  EXPECT_TRUE(scratch.Exists(std::wstring(kClassKey) + L"\\InprocServer32"));
  // The script does not name this key, so it can only disappear if the class key is removed as a
  // whole.
  scratch.Add(std::wstring(kClassKey) + L"\\AddedLater");
  ASSERT_EQ(S_OK, registrar.Run(kScript, false));
  EXPECT_FALSE(scratch.Exists(kClassKey));  // removed with everything below it
  EXPECT_TRUE(scratch.Exists(L"AppID"));    // kept
}

TEST_F(RegistrarFixture, UnregisteringWhatIsNotThereChangesNothing) {
  const RegistrySnapshot before = TakeSnapshot(scratch.Get());
  ComRegistrar registrar(scratch.Get(), Words());
  // Missing keys are no failure, so unregistering can be repeated. Test.Class.1 does exist here,
  // with only foreign content, and has to survive.
  EXPECT_EQ(S_OK, registrar.Run(kScript, false));
  EXPECT_EQ(before, TakeSnapshot(scratch.Get()));
}

TEST_F(RegistrarFixture, FaultyScriptsWriteNothing) {
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"key \"A\" { default \"x\" }\nkey \"B\" { default \"%TYPELIB%\" }", "%TYPELIB%"},
      {"key \"A\" { default \"x\" }\nkey \"B\" { default }", "line 2, column 19"},
      {"key \"A\" { default \"x\" }\nkey \"%MODULE%\"", "single name"},
  };
  const RegistrySnapshot before = TakeSnapshot(scratch.Get());
  for (const Case& c : cases) {
    // A fresh registrar for each case, so that a message found below cannot come from the case
    // before.
    ComRegistrar registrar(scratch.Get(), Words());
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_BAD_FORMAT), registrar.Run(c.script, true)) << c.script;
    EXPECT_NE(std::string::npos, registrar.ErrorMessage().find(c.message))
        << c.script << ": " << registrar.ErrorMessage();
    EXPECT_EQ(before, TakeSnapshot(scratch.Get())) << c.script;
  }
}

TEST_F(RegistrarFixture, RunsScriptsFromTheModuleResources) {
  const RegistrySnapshot before = TakeSnapshot(scratch.Get());
  ComRegistrar registrar(scratch.Get(), Words());
  ASSERT_EQ(S_OK, registrar.RunResource(ComCodeModule(), 202, true)) << registrar.ErrorMessage();
  // Found below kClassKey, so the script in the resource is filled in from the same Words.
  EXPECT_EQ(L"ComSupportTest.TestCounter.1", scratch.Value(std::wstring(kClassKey) + L"\\ProgID", L""));
  ASSERT_EQ(S_OK, registrar.RunResource(ComCodeModule(), 202, false));
  EXPECT_EQ(before, TakeSnapshot(scratch.Get()));
  // Only failure as such is asked for, not a certain code; the snapshot then shows that nothing
  // was written.
  EXPECT_TRUE(FAILED(registrar.RunResource(ComCodeModule(), 299, true)));
  EXPECT_EQ(before, TakeSnapshot(scratch.Get()));
}

TEST(GuidRegistryText, BracesAndLowerCase) {
  // The first three fields print as numbers, the eight bytes in their order: 9A and 51 form the
  // fourth group, the other six the last.
  const GUID guid = {0x6E0B3A11, 0x2C4D, 0x4F7E, {0x9A, 0x51, 0x0C, 0x3D, 0x5B, 0x7E, 0x9A, 0x20}};
  EXPECT_EQ("{6e0b3a11-2c4d-4f7e-9a51-0c3d5b7e9a20}", GuidRegistryText(guid));
}

}  // namespace
