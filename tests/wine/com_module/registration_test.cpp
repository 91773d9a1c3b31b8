// Self-registration of the driver DLL in the prefix's registry: what DllRegisterServer
// and regsvr32 write, and that unregistration takes exactly that away again.
#include <gtest/gtest.h>

#include <objbase.h>

#include <cwctype>

#include "qorb_rtd_simulator.h"
#include "tests/wine/com_module/server_dll.h"
#include "tests/wine/com_module/server_footprint.h"

namespace qorb::test {
namespace {

using Lines = std::set<std::string>;

class RegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.loaded());
    path_ = server_.LoadedPath();
    machine_before_ = Surroundings(roots_.machine());
    user_before_ = Surroundings(roots_.user());
  }

  // Nothing outside the server's own keys changed.
  void ExpectSurroundingsUnchanged() {
    EXPECT_LINES(Surroundings(roots_.machine()), machine_before_);
    EXPECT_LINES(Surroundings(roots_.user()), user_before_);
  }

  // The scripts' keys and values, exactly, under the machine's classes and none of
  // them under the user's; the type library registered beside them, for its own
  // locale and for the neutral one, through which it marshals between apartments.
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
  }

  void ExpectNothingRegistered() {
    for (HKEY root : {roots_.machine(), roots_.user()}) {
      EXPECT_LINES(ScriptLines(root), Lines());
      EXPECT_LINES(TypeLibraryLines(root), Lines());
    }
    ExpectSurroundingsUnchanged();
  }

  ClassesRoots roots_;
  RegistryGuard guard_{roots_};
  ServerDll server_{DriverDllPath()};
  std::wstring path_;
  Lines machine_before_, user_before_;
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

// Unregistration takes the neutral-locale entry away when it names this file, in
// whatever case; one that names another file is another installation's and stays.
TEST_F(RegistrationTest, NeutralLocaleEntryOfAnotherFileIsKept) {
  const std::wstring entry =
      L"TypeLib\\" + RegistryForm(LIBID_QORBRTDSimulatorLib) + L"\\3.d\\0\\win64";
  std::wstring upper = path_;
  for (wchar_t& c : upper) c = static_cast<wchar_t>(towupper(c));
  struct Case {
    const char* what;
    std::wstring file;
    bool kept;
  };
  const Case cases[] = {{"this file in capitals", upper, false},
                        {"another file", L"C:\\Other\\QORBRTDSimulator.dll", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(server_.DllRegisterServer(), S_OK);
    ASSERT_EQ(RegSetKeyValueW(roots_.machine(), entry.c_str(), nullptr, REG_SZ, c.file.c_str(),
                              static_cast<DWORD>((c.file.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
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
