// DllInstall: the command line "user" (any case, nothing after it) registers below
// the user's Software\Classes; anything else, or none, below HKEY_CLASSES_ROOT.
//
// Per-user activation itself cannot be shown here: the platform these tests run on
// creates objects from the machine's class keys only, and its per-user type library
// registration writes the machine's keys. So these tests check where the scripts
// and the library's neutral-locale entry are written, and that the type library is
// registered and unregistered with them.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include "qorb_rtd_simulator.h"
#include "tests/wine/com_module/server_dll.h"
#include "tests/wine/com_module/server_footprint.h"

namespace qorb::test {
namespace {

using Lines = std::set<std::string>;

bool TypeLibraryRegistered() {
  ITypeLib* lib = nullptr;
  if (FAILED(LoadRegTypeLib(LIBID_QORBRTDSimulatorLib, 3, 13, 0x409, &lib))) return false;
  lib->Release();
  return true;
}

// The keys of the type library's neutral-locale entry, naming the file at `path`.
Lines NeutralLocaleLines(const std::wstring& path) {
  const std::string lib = Utf8(L"TypeLib\\" + RegistryForm(LIBID_QORBRTDSimulatorLib));
  return {lib, lib + "\\3.d", lib + "\\3.d\\0", lib + "\\3.d\\0\\win64",
          lib + "\\3.d\\0\\win64 | (default) = " + Utf8(path)};
}

// Whether the library's neutral-locale entry is below `classes`.
bool HasNeutralLocaleEntry(HKEY classes) {
  const std::wstring entry =
      L"TypeLib\\" + RegistryForm(LIBID_QORBRTDSimulatorLib) + L"\\3.d\\0\\win64";
  return RegistryTree::Read(classes, entry).Exists();
}

bool KeyExists(HKEY root, const wchar_t* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

class InstallTest : public ::testing::Test {
 protected:
  ClassesRoots roots_;
  RegistryGuard guard_{roots_};
};

TEST_F(InstallTest, CommandLineChoosesWhereTheScriptsWrite) {
  struct Case {
    const wchar_t* command_line;
    bool per_user;
  };
  const Case cases[] = {{L"user", true}, {L"USER", true}, {L"User", true},
                        {L"users", false}, {L"use", false}, {L"", false}, {nullptr, false}};
  const Lines machine_before = Surroundings(roots_.machine());
  const Lines user_before = Surroundings(roots_.user());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command_line ? Utf8(std::wstring(L"\"") + c.command_line + L"\"") : "null");
    {
      // Loaded afresh for each case: the per-user mode lasts as long as the module.
      ServerDll server(DriverDllPath());
      ASSERT_TRUE(server.loaded()) << server.LoadFailure();
      const std::wstring path = server.LoadedPath();
      ASSERT_EQ(server.DllInstall(TRUE, c.command_line), S_OK);
      HKEY written = c.per_user ? roots_.user() : roots_.machine();
      HKEY untouched = c.per_user ? roots_.machine() : roots_.user();
      EXPECT_LINES(ScriptLines(written), ExpectedScriptLines(path));
      EXPECT_LINES(ScriptLines(untouched), Lines());
      EXPECT_TRUE(TypeLibraryRegistered());
      EXPECT_TRUE(HasNeutralLocaleEntry(written));
      EXPECT_FALSE(HasNeutralLocaleEntry(untouched));
      // Per user, the library's keys below the user's classes are the neutral entry
      // alone here, where the library's own keys go to the machine's.
      if (c.per_user) EXPECT_LINES(TypeLibraryLines(written), NeutralLocaleLines(path));
      ASSERT_EQ(server.DllInstall(FALSE, c.command_line), S_OK);
      for (HKEY root : roots_.All()) {
        EXPECT_LINES(ScriptLines(root), Lines());
        EXPECT_LINES(TypeLibraryLines(root), Lines());
      }
      EXPECT_FALSE(TypeLibraryRegistered());
    }
    ASSERT_TRUE(IsUnloaded(DriverDllPath()));
    guard_.Clear();
  }
  EXPECT_LINES(Surroundings(roots_.machine()), machine_before);
}

// Once DllInstall has switched to per-user registration, the module stays there:
// DllRegisterServer then writes below the user's classes too.
TEST_F(InstallTest, PerUserModeLastsForTheModule) {
  ServerDll server(DriverDllPath());
  ASSERT_TRUE(server.loaded()) << server.LoadFailure();
  const std::wstring path = server.LoadedPath();
  ASSERT_EQ(server.DllInstall(TRUE, L"user"), S_OK);
  ASSERT_EQ(server.DllUnregisterServer(), S_OK);
  EXPECT_LINES(ScriptLines(roots_.user()), Lines());
  ASSERT_EQ(server.DllRegisterServer(), S_OK);
  EXPECT_LINES(ScriptLines(roots_.user()), ExpectedScriptLines(path));
  EXPECT_LINES(ScriptLines(roots_.machine()), Lines());
  ASSERT_EQ(server.DllUnregisterServer(), S_OK);
  EXPECT_LINES(ScriptLines(roots_.user()), Lines());
  // Kept keys stay, even where registration made them.
  EXPECT_TRUE(KeyExists(roots_.user(), L"AppID"));
  EXPECT_TRUE(KeyExists(roots_.user(), L"CLSID"));
}

TEST_F(InstallTest, Regsvr32InstallsForTheUser) {
  const std::wstring path = DriverDllPath();
  ASSERT_EQ(RunRegsvr32(L"/n /i:user", path), 0);
  EXPECT_LINES(ScriptLines(roots_.user()), ExpectedScriptLines(path));
  EXPECT_LINES(ScriptLines(roots_.machine()), Lines());
  ASSERT_EQ(RunRegsvr32(L"/u /n /i:user", path), 0);
  EXPECT_LINES(ScriptLines(roots_.user()), Lines());
}

}  // namespace
}  // namespace qorb::test
