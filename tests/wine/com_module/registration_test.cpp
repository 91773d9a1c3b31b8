// Self-registration of the driver DLL in the prefix's registry: what DllRegisterServer
// and regsvr32 write, and that unregistration takes exactly that away again.
#include <gtest/gtest.h>

#include <objbase.h>

#include <map>
#include <string>
#include <vector>

#include "qorb_rtd_simulator.h"
#include "tests/paths/current_folder.h"
#include "tests/paths/file_copy.h"
#include "tests/paths/file_spellings.h"
#include "tests/paths/path_spellings.h"
#include "tests/wine/com_module/server_dll.h"
#include "tests/wine/com_module/server_footprint.h"

namespace qorb::test {
namespace {

using Lines = std::set<std::string>;

class RegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.loaded()) << server_.LoadFailure();
    path_ = server_.LoadedPath();
    for (HKEY root : roots_.All()) before_[root] = Surroundings(root);
  }

  // Nothing outside the server's own keys changed, in either view.
  void ExpectSurroundingsUnchanged() {
    for (HKEY root : roots_.All()) EXPECT_LINES(Surroundings(root), before_[root]);
  }

  // The scripts' keys and values, exactly, under the machine's classes and none of
  // them under the user's; the type library registered beside them, for its own
  // locale and for the neutral one, through which it marshals between apartments; its
  // interfaces' keys in the 32-bit view as well.
  void ExpectRegisteredForMachine() {
    EXPECT_LINES(ScriptLines(roots_.machine()), ExpectedScriptLines(path_));
    EXPECT_LINES(ScriptLines(roots_.user()), Lines());
    const Lines typelib = TypeLibraryLines(roots_.machine());
    // Versions are written in hexadecimal; the system writes identifier values in
    // upper case.
    const std::string key = Utf8(L"TypeLib\\" + RegistryForm(LIBID_QORBRTDSimulatorLib));
    const std::string lib = Utf8(UpperForm(LIBID_QORBRTDSimulatorLib));
    for (const std::string& line :
         {key + "\\3.d | (default) = IVI QORBRTDSimulator 3.13 Type Library",
          key + "\\3.d\\409\\win64 | (default) = " + Utf8(path_),
          key + "\\3.d\\0\\win64 | (default) = " + Utf8(path_),
          Utf8(L"Interface\\" + RegistryForm(IID_IQORBRTDSimulatorChannel)) +
              "\\TypeLib | (default) = " + lib,
          Utf8(L"Interface\\" + RegistryForm(IID_IQORBRTDSimulator)) +
              "\\TypeLib | (default) = " + lib})
      EXPECT_EQ(typelib.count(line), 1u) << line;
    ASSERT_NE(roots_.machine32(), nullptr) << "the registry has no 32-bit view of the classes";
    const Lines typelib32 = TypeLibraryLines(roots_.machine32());
    for (const GUID* iid : {&IID_IQORBRTDSimulatorChannel, &IID_IQORBRTDSimulator}) {
      const std::string line =
          Utf8(L"Interface\\" + RegistryForm(*iid)) + "\\TypeLib | (default) = " + lib;
      EXPECT_EQ(typelib32.count(line), 1u) << "32-bit view: " << line;
    }
  }

  void ExpectNothingRegistered() {
    for (HKEY root : roots_.All()) {
      EXPECT_LINES(ScriptLines(root), Lines());
      EXPECT_LINES(TypeLibraryLines(root), Lines());
    }
    ExpectSurroundingsUnchanged();
  }

  ClassesRoots roots_;
  RegistryGuard guard_{roots_};
  ServerDll server_{DriverDllPath()};
  std::wstring path_;
  std::map<HKEY, Lines> before_;
};

TEST_F(RegistrationTest, DllRegisterServerWritesTheScriptsAndTheTypeLibrary) {
  ASSERT_EQ(server_.DllRegisterServer(), S_OK);
  ExpectRegisteredForMachine();
  ExpectSurroundingsUnchanged();
  // A second registration changes nothing.
  ASSERT_EQ(server_.DllRegisterServer(), S_OK);
  ExpectRegisteredForMachine();
}

TEST_F(RegistrationTest, DllUnregisterServerRemovesExactlyWhatRegistrationWrote) {
  ASSERT_EQ(server_.DllRegisterServer(), S_OK);
  ASSERT_EQ(server_.DllUnregisterServer(), S_OK);
  ExpectNothingRegistered();
  for (const wchar_t* kept : {L"AppID", L"CLSID"}) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(roots_.machine(), kept, 0, KEY_READ, &key), ERROR_SUCCESS);
    if (key) RegCloseKey(key);
  }
}

TEST_F(RegistrationTest, Regsvr32RegistersAndUnregisters) {
  ASSERT_EQ(RunRegsvr32(L"", path_), 0);
  ExpectRegisteredForMachine();
  ExpectSurroundingsUnchanged();
  ASSERT_EQ(RunRegsvr32(L"/u", path_), 0);
  ExpectNothingRegistered();
}

// regsvr32 /u on a server that was never registered reports a failure, as other
// servers do, and changes nothing.
TEST_F(RegistrationTest, Regsvr32UnregisteringWhatWasNeverRegisteredFails) {
  EXPECT_NE(RunRegsvr32(L"/u", path_), 0);
  ExpectNothingRegistered();
}

// The library lost an entry after it was registered (to a registry cleaner, say):
// unregistration still runs every step. With its own locale's entry gone the system
// finds the library through the neutral entry and nothing is left; with both gone the
// system's unregistration fails and its failure is returned, yet no key of the library
// is left: neither the version key with its name, FLAGS and HELPDIR, nor the key of an
// interface that names the library, in the 64-bit view or the 32-bit one.
TEST_F(RegistrationTest, UnregistrationTakesBackALibraryThatLostAnEntry) {
  const std::wstring library = L"TypeLib\\" + RegistryForm(LIBID_QORBRTDSimulatorLib);
  struct Case {
    const char* what;
    std::vector<std::wstring> lost;
    bool unregistered;  // false: the system's unregistration fails
  };
  const Case cases[] = {
      {"its own locale's entry", {L"\\3.d\\409\\win64"}, true},
      {"both entries", {L"\\3.d\\409\\win64", L"\\3.d\\0\\win64"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(server_.DllRegisterServer(), S_OK);
    for (const std::wstring& lost : c.lost)
      ASSERT_EQ(RegDeleteKeyW(roots_.machine(), (library + lost).c_str()), ERROR_SUCCESS);
    const HRESULT unregistered = server_.DllUnregisterServer();
    if (c.unregistered) {
      EXPECT_EQ(unregistered, S_OK);
      ExpectNothingRegistered();
    } else {
      EXPECT_TRUE(FAILED(unregistered)) << std::hex << unregistered;
      ExpectNothingRegistered();
    }
    guard_.Clear();
  }
}

// With both entries gone the interfaces' keys are taken without the system, by what
// their TypeLib key names: a key that names another library, or another version of this
// one, is that one's and stays; this library's others go.
TEST_F(RegistrationTest, UnregistrationWithoutTheSystemLeavesAnotherLibrarysInterfaceKey) {
  const std::wstring library = L"TypeLib\\" + RegistryForm(LIBID_QORBRTDSimulatorLib);
  const std::wstring mine = L"Interface\\" + RegistryForm(IID_IQORBRTDSimulatorChannel);
  const std::wstring theirs = L"Interface\\" + RegistryForm(IID_IQORBRTDSimulator) + L"\\TypeLib";
  struct Case {
    const char* what;
    const wchar_t* name;  // the value of the TypeLib key that is changed
    std::wstring text;
  };
  const Case cases[] = {
      {"another library", nullptr, L"{6E0B3A11-2C4D-4F7E-9A51-0C3D5B7E9AFF}"},
      {"another version of this library", L"Version", L"2.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(server_.DllRegisterServer(), S_OK);
    for (const wchar_t* lost : {L"\\3.d\\409\\win64", L"\\3.d\\0\\win64"})
      ASSERT_EQ(RegDeleteKeyW(roots_.machine(), (library + lost).c_str()), ERROR_SUCCESS);
    ASSERT_EQ(RegSetKeyValueW(roots_.machine(), theirs.c_str(), c.name, REG_SZ, c.text.c_str(),
                              static_cast<DWORD>((c.text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    const Lines before = RegistryTree::Read(roots_.machine(), theirs).Lines();
    EXPECT_TRUE(FAILED(server_.DllUnregisterServer()));
    EXPECT_LINES(RegistryTree::Read(roots_.machine(), theirs).Lines(), before);
    EXPECT_FALSE(RegistryTree::Read(roots_.machine(), mine).Exists());
    guard_.Clear();
  }
}

// Unregistration takes the neutral-locale entry away when it names this file, however
// either is spelled, and when it names nothing (a key without its text); one that names
// another file is another installation's and stays: also a copy of this very file
// elsewhere, and a name that only the current folder, here this file's, would complete
// (the table of spellings, file_spellings.h).
TEST_F(RegistrationTest, NeutralLocaleEntryIsMatchedByFile) {
  const std::wstring entry =
      L"TypeLib\\" + RegistryForm(LIBID_QORBRTDSimulatorLib) + L"\\3.d\\0\\win64";
  ASSERT_FALSE(ShortForm(path_).empty());
  ASSERT_NE(ShortForm(path_), path_) << "the file system gives no short names";
  const FileCopy copy(path_);
  ASSERT_FALSE(copy.Path().empty()) << "no copy of " << path_;
  const CurrentFolder here(Folder(path_));
  ASSERT_TRUE(here.set()) << "cannot make " << Folder(path_) << " the current folder";
  struct Case {
    std::string what;
    std::wstring file;  // empty: the entry's key without a value
    bool kept;
  };
  std::vector<Case> cases = {{"no file: a key without its value", L"", false}};
  for (const FileSpelling& row : FileSpellings())
    cases.push_back({row.what, row.Spell(path_, copy.Path()), !row.sameFile});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(server_.DllRegisterServer(), S_OK);
    if (c.file.empty()) {
      ASSERT_EQ(RegDeleteKeyValueW(roots_.machine(), entry.c_str(), nullptr), ERROR_SUCCESS);
    } else {
      ASSERT_EQ(RegSetKeyValueW(roots_.machine(), entry.c_str(), nullptr, REG_SZ, c.file.c_str(),
                                static_cast<DWORD>((c.file.size() + 1) * sizeof(wchar_t))),
                ERROR_SUCCESS);
    }
    ASSERT_EQ(server_.DllUnregisterServer(), S_OK);
    const Lines left = RegistryTree::Read(roots_.machine(), entry).Lines();
    if (c.kept) {
      EXPECT_EQ(left.count(Utf8(entry) + " | (default) = " + Utf8(c.file)), 1u);
    } else {
      ExpectNothingRegistered();
    }
    guard_.Clear();
  }
}

// The neutral entry names another file before registration. One that exists is another
// installation's (here a copy of this file elsewhere): registration leaves that entry to
// it, so that the unregistration after it, which keeps an entry naming another file, does
// not take the other installation's away. One that names a file that does not exist
// serves no one and would leave this library's interfaces unmarshalable: registration
// takes it over, and unregistration then leaves nothing.
TEST_F(RegistrationTest, NeutralEntryOfAnotherFileIsLeftOnlyWhileTheFileExists) {
  const std::wstring entry =
      L"TypeLib\\" + RegistryForm(LIBID_QORBRTDSimulatorLib) + L"\\3.d\\0\\win64";
  const FileCopy copy(path_);
  ASSERT_FALSE(copy.Path().empty()) << "no copy of " << Utf8(path_);
  struct Case {
    const char* what;
    std::wstring other;
    bool kept;
  };
  const Case cases[] = {
      {"another installation's file", copy.Path(), true},
      {"a file that does not exist", L"C:\\Other\\QORBRTDSimulator.dll", false},
      {"a file missing from this file's folder", Folder(path_) + L"\\Gone.dll", false},
      {"a missing file behind the \\\\?\\ prefix", Verbatim(copy.Path() + L"."), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(RegSetKeyValueW(roots_.machine(), entry.c_str(), nullptr, REG_SZ, c.other.c_str(),
                              static_cast<DWORD>((c.other.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    const std::string theirs = Utf8(entry) + " | (default) = " + Utf8(c.other);
    const std::string ours = Utf8(entry) + " | (default) = " + Utf8(path_);
    ASSERT_EQ(server_.DllRegisterServer(), S_OK);
    const Lines registered = RegistryTree::Read(roots_.machine(), entry).Lines();
    EXPECT_EQ(registered.count(c.kept ? theirs : ours), 1u);
    ASSERT_EQ(server_.DllUnregisterServer(), S_OK);
    if (c.kept) {
      EXPECT_EQ(RegistryTree::Read(roots_.machine(), entry).Lines().count(theirs), 1u);
    } else {
      ExpectNothingRegistered();
    }
    guard_.Clear();
  }
}

// regsvr32 registers under one spelling of the file and unregisters under another:
// nothing is left.
TEST_F(RegistrationTest, Regsvr32UnderAnotherSpellingLeavesNothing) {
  struct Case {
    const char* what;
    std::wstring registered, unregistered;
  };
  const Case cases[] = {
      {"short, then long", ShortForm(path_), path_},
      {"long, then short", path_, ShortForm(path_)},
      {"capitals, then the \\\\?\\ prefix", InCapitals(path_), Verbatim(path_)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(RunRegsvr32(L"", c.registered), 0);
    EXPECT_LINES(TypeLibraryLines(roots_.user()), Lines());
    EXPECT_FALSE(TypeLibraryLines(roots_.machine()).empty());
    ASSERT_EQ(RunRegsvr32(L"/u", c.unregistered), 0);
    ExpectNothingRegistered();
    guard_.Clear();
  }
}

// Registration runs under the system's locale and gives the caller's thread its own
// locale back.
TEST_F(RegistrationTest, CallersThreadLocaleIsKept) {
  const LCID before = GetThreadLocale();
  const LCID german = MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT);
  ASSERT_TRUE(SetThreadLocale(german));
  EXPECT_EQ(server_.DllRegisterServer(), S_OK);
  EXPECT_EQ(GetThreadLocale(), german);
  EXPECT_EQ(server_.DllUnregisterServer(), S_OK);
  EXPECT_EQ(GetThreadLocale(), german);
  SetThreadLocale(before);
}

// A class key is written afresh: whatever an earlier installation left below it goes.
TEST_F(RegistrationTest, ClassKeysAreReplacedWhole) {
  const std::wstring stale = L"CLSID\\" + RegistryForm(CLSID_QORBRTDSimulator) + L"\\LocalServer32";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(roots_.machine(), stale.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(L"old.exe"), 16);
  RegCloseKey(key);
  ASSERT_EQ(server_.DllRegisterServer(), S_OK);
  ExpectRegisteredForMachine();
}

// The channel class is registered, yet COM cannot make one.
TEST_F(RegistrationTest, ChannelClassIsRegisteredButNotCreatable) {
  ASSERT_EQ(server_.DllRegisterServer(), S_OK);
  ASSERT_HRESULT_SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  {
    IUnknown* object = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_QORBRTDSimulatorChannel, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IUnknown, reinterpret_cast<void**>(&object)),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    CLSID by_name{};
    EXPECT_HRESULT_SUCCEEDED(CLSIDFromProgID(L"QORBRTDSimulator.Channel", &by_name));
    EXPECT_TRUE(IsEqualCLSID(by_name, CLSID_QORBRTDSimulatorChannel));
  }
  CoFreeUnusedLibrariesEx(0, 0);
  CoUninitialize();
}

}  // namespace
}  // namespace qorb::test
