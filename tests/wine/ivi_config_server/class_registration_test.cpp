// The stand-in's registration beside another Configuration Server: it takes the store class
// only when the class is free or already its own (however its path is spelled), and takes
// back only what it wrote, from a class key that names its own file. A class key of another
// server, and another server's entries beside the stand-in's, are left exactly as they were.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <set>
#include <string>

#include <oleauto.h>

#include <map>
#include <vector>

#include "ivi_config_server.h"
#include "platform/com_support/com_ptr.h"
#include "tests/paths/current_folder.h"
#include "tests/paths/file_copy.h"
#include "tests/paths/file_spellings.h"
#include "tests/paths/loaded_dll.h"
#include "tests/paths/windows_path.h"
#include "tests/wine/com_module/registry_tree.h"

namespace {

using qorb::test::CurrentFolder;
using qorb::test::FileCopy;
using qorb::test::FileName;
using qorb::test::FileSpelling;
using qorb::test::Folder;
using qorb::test::RegistryTree;

constexpr wchar_t kClassKey[] = L"CLSID\\{EBC90D48-10D2-4E40-AE35-C993E127B815}";
const HRESULT kTakenByAnother = HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);

void Write(const std::wstring& path, const wchar_t* name, const std::wstring& value, DWORD type = REG_SZ) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

std::wstring Server() { return std::wstring(kClassKey) + L"\\InprocServer32"; }

std::wstring RegisteredServer() {
  wchar_t buffer[1024] = L"";
  DWORD bytes = sizeof buffer;
  if (RegGetValueW(HKEY_CLASSES_ROOT, Server().c_str(), nullptr, RRF_RT_REG_SZ, nullptr, buffer, &bytes) !=
      ERROR_SUCCESS) {
    return L"<none>";
  }
  return buffer;
}

// What a class key holds before the stand-in registers: made by `arrange`, given the
// stand-in's own path. The spellings of the stand-in's own path, and of other files, are
// the shared table's (StandInRegistrationOverSpelling).
struct Holder {
  const char* what;
  std::function<void(const std::wstring& own)> arrange;
  bool another;  // true: the key is another server's and stays as it is
};
// A failing case is named by what it arranges.
void PrintTo(const Holder& holder, std::ostream* out) { *out << holder.what; }

// The store class's key as the test found it is put back after it; in between the stand-in
// is loaded and its key starts empty.
class StandInClassKey : public ::testing::Test {
 protected:
  void SetUp() override {
    before_ = RegistryTree::Read(HKEY_CLASSES_ROOT, kClassKey);
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kClassKey);
    std::string failure;
    dll_ = qorb::test::LoadDll(qorb::test::WindowsPath(QORB_STANDIN_DLL), 0, &failure);
    ASSERT_NE(dll_, nullptr) << failure;
    wchar_t path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(dll_, path, MAX_PATH), 0u);
    own_ = path;
    registerServer_ = Entry("DllRegisterServer");
    unregisterServer_ = Entry("DllUnregisterServer");
    ASSERT_TRUE(registerServer_ && unregisterServer_);
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"QORB_STANDIN_FOLDER", nullptr);
    if (!link_.empty()) DeleteFileW(link_.c_str());
    EXPECT_TRUE(before_.Restore(HKEY_CLASSES_ROOT, kClassKey));
    if (dll_) FreeLibrary(dll_);
  }

  // Registration takes the class key as arranged when it is free or the stand-in's own
  // (another: false), and unregistration takes it away; otherwise both leave it as it is.
  void ExpectTakenOnlyWhenFree(bool another);

  using Entry_t = HRESULT(STDAPICALLTYPE*)();
  Entry_t Entry(const char* name) {
    return reinterpret_cast<Entry_t>(reinterpret_cast<void*>(GetProcAddress(dll_, name)));
  }

  RegistryTree before_;
  HMODULE dll_ = nullptr;
  std::wstring own_;
  std::wstring link_;
  Entry_t registerServer_ = nullptr;
  Entry_t unregisterServer_ = nullptr;
};

class StandInRegistrationBeside : public StandInClassKey, public ::testing::WithParamInterface<Holder> {};

TEST_P(StandInRegistrationBeside, TakesOnlyAFreeOrItsOwnClassAndRemovesOnlyItsOwn) {
  ASSERT_NO_FATAL_FAILURE(GetParam().arrange(own_));
  ExpectTakenOnlyWhenFree(GetParam().another);
}

// The class key names a server by one of the table's spellings, with the stand-in's
// folder the current one and a copy of its file in another folder: the stand-in takes
// the class when the spelling reaches its own file, and leaves it to another otherwise.
class StandInRegistrationOverSpelling : public StandInClassKey,
                                        public ::testing::WithParamInterface<FileSpelling> {};

TEST_P(StandInRegistrationOverSpelling, TakesTheClassOnlyWhenThePathReachesItsOwnFile) {
  const CurrentFolder here(Folder(own_));
  ASSERT_TRUE(here.set()) << "cannot make the stand-in's folder the current one";
  const FileCopy copy(own_);
  ASSERT_FALSE(copy.Path().empty()) << "no copy of the stand-in's file";
  const std::wstring spelling = GetParam().Spell(own_, copy.Path());
  ASSERT_FALSE(spelling.empty()) << "the system gives no such spelling";
  ASSERT_NO_FATAL_FAILURE(Write(Server(), nullptr, spelling));
  ExpectTakenOnlyWhenFree(!GetParam().sameFile);
}

std::string TestName(const char* what) {
  std::string name;
  for (const char* c = what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Spellings, StandInRegistrationOverSpelling,
                         ::testing::ValuesIn(qorb::test::FileSpellings()),
                         [](const ::testing::TestParamInfo<FileSpelling>& info) {
                           return TestName(info.param.what);
                         });

void StandInClassKey::ExpectTakenOnlyWhenFree(bool another) {
  const std::set<std::string> arranged = RegistryTree::Read(HKEY_CLASSES_ROOT, kClassKey).Lines();
  if (another) {
    EXPECT_EQ(registerServer_(), kTakenByAnother);
    EXPECT_EQ(RegistryTree::Read(HKEY_CLASSES_ROOT, kClassKey).Lines(), arranged);
    EXPECT_EQ(unregisterServer_(), S_OK);
    EXPECT_EQ(RegistryTree::Read(HKEY_CLASSES_ROOT, kClassKey).Lines(), arranged);
    return;
  }
  ASSERT_EQ(registerServer_(), S_OK);
  EXPECT_EQ(RegisteredServer(), own_);
  ASSERT_EQ(unregisterServer_(), S_OK);
  EXPECT_FALSE(RegistryTree::Read(HKEY_CLASSES_ROOT, kClassKey).Exists());
  // Unregistering what is no longer there is no failure.
  EXPECT_EQ(unregisterServer_(), S_OK);
}

const Holder kHolders[] = {
    {"nothing", [](const std::wstring&) {}, false},
    {"an empty server key of a class without a server",
     [](const std::wstring&) {
       Write(kClassKey, nullptr, L"IVI Configuration Store (stand-in)");
       Write(Server(), nullptr, L"");
       Write(Server(), L"ThreadingModel", L"Both");
     },
     false},
    {"its own path through an environment reference",
     [](const std::wstring& own) {
       SetEnvironmentVariableW(L"QORB_STANDIN_FOLDER", Folder(own).c_str());
       Write(Server(), nullptr, L"%QORB_STANDIN_FOLDER%\\" + FileName(own), REG_EXPAND_SZ);
     },
     false},
    {"another server's path",
     [](const std::wstring&) {
       Write(kClassKey, nullptr, L"IviConfigStore Class");
       Write(Server(), nullptr, L"C:\\Program Files\\IVI Foundation\\IVI\\Bin\\IviConfigServer.dll");
       Write(Server(), L"ThreadingModel", L"Both");
       Write(std::wstring(kClassKey) + L"\\ProgID", nullptr, L"IviConfigServer.IviConfigStore.1");
     },
     true},
    {"another server's path through an environment reference",
     [](const std::wstring&) {
       Write(Server(), nullptr, L"%ProgramFiles%\\IVI Foundation\\IVI\\Bin\\IviConfigServer.dll", REG_EXPAND_SZ);
     },
     true},
    {"a local server",
     [](const std::wstring&) {
       Write(std::wstring(kClassKey) + L"\\LocalServer32", nullptr, L"C:\\ivi\\server.exe");
     },
     true},
    {"an empty server key beside a ProgID",
     [](const std::wstring&) {
       Write(Server(), nullptr, L"");
       Write(std::wstring(kClassKey) + L"\\ProgID", nullptr, L"IviConfigServer.IviConfigStore.1");
     },
     true},
    {"an empty server key in a class with an AppID",
     [](const std::wstring&) {
       Write(Server(), nullptr, L"");
       Write(kClassKey, L"AppID", L"{00000000-0000-0000-0000-000000000001}");
     },
     true},
};

INSTANTIATE_TEST_SUITE_P(Holders, StandInRegistrationBeside, ::testing::ValuesIn(kHolders),
                         [](const ::testing::TestParamInfo<Holder>& info) {
                           return TestName(info.param.what);
                         });

// What another server keeps in the class key beside the stand-in's entries: made by
// `arrange` after the stand-in has registered.
struct Beside {
  const char* what;
  std::function<void()> arrange;
};
void PrintTo(const Beside& beside, std::ostream* out) { *out << beside.what; }

class StandInUnregistrationBeside : public StandInClassKey, public ::testing::WithParamInterface<Beside> {};

// Unregistration takes away the stand-in's server path, threading model and description,
// and nothing else: another server's keys and values stay exactly as they were, and the
// class key with them.
TEST_P(StandInUnregistrationBeside, RemovesOnlyWhatTheStandInWrote) {
  ASSERT_NO_FATAL_FAILURE(GetParam().arrange());
  const std::set<std::string> others = RegistryTree::Read(HKEY_CLASSES_ROOT, kClassKey).Lines();
  ASSERT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, kClassKey), ERROR_SUCCESS);

  ASSERT_EQ(registerServer_(), S_OK);
  ASSERT_NO_FATAL_FAILURE(GetParam().arrange());
  ASSERT_EQ(RegisteredServer(), own_);
  ASSERT_EQ(unregisterServer_(), S_OK);
  EXPECT_EQ(RegistryTree::Read(HKEY_CLASSES_ROOT, kClassKey).Lines(), others);
  // A second unregistration finds nothing of the stand-in's and changes nothing.
  EXPECT_EQ(unregisterServer_(), S_OK);
  EXPECT_EQ(RegistryTree::Read(HKEY_CLASSES_ROOT, kClassKey).Lines(), others);
}

const Beside kBeside[] = {
    {"a local server",
     [] { Write(std::wstring(kClassKey) + L"\\LocalServer32", nullptr, L"C:\\ivi\\server.exe"); }},
    {"a ProgID key and an AppID value",
     [] {
       Write(std::wstring(kClassKey) + L"\\ProgID", nullptr, L"IviConfigServer.IviConfigStore.1");
       Write(kClassKey, L"AppID", L"{00000000-0000-0000-0000-000000000001}");
     }},
    {"another value in the server key",
     [] { Write(Server(), L"Assembly", L"IviConfigServer, Version=1.0.0.0"); }},
    {"another server's description", [] { Write(kClassKey, nullptr, L"IviConfigStore Class"); }},
};

INSTANTIATE_TEST_SUITE_P(Others, StandInUnregistrationBeside, ::testing::ValuesIn(kBeside),
                         [](const ::testing::TestParamInfo<Beside>& info) {
                           std::string name;
                           for (const char* c = info.param.what; *c; ++c) name += std::isalnum(*c) ? *c : '_';
                           return name;
                         });

// A second name of the same file (a hard link beside it) still names the stand-in.
TEST_F(StandInRegistrationBeside, AHardLinkToItsFileIsItsOwn) {
  link_ = Folder(own_) + L"\\qorb-standin-link.dll";
  DeleteFileW(link_.c_str());
  if (!CreateHardLinkW(link_.c_str(), own_.c_str(), nullptr)) {
    link_.clear();
    GTEST_SKIP() << "no hard links on this file system";
  }
  Write(Server(), nullptr, link_);
  ASSERT_EQ(registerServer_(), S_OK);
  EXPECT_EQ(RegisteredServer(), own_);
  ASSERT_EQ(unregisterServer_(), S_OK);
  EXPECT_FALSE(RegistryTree::Read(HKEY_CLASSES_ROOT, kClassKey).Exists());
}

// Beside the store class, registration writes the four object classes and the type
// library an installer finds them in by name; unregistration takes back exactly that (the
// keys of the classes, the library and its interfaces are as they were before), and where
// another server holds the store class nothing of it is written.
class StandInObjectClasses : public StandInClassKey {
 protected:
  void SetUp() override {
    StandInClassKey::SetUp();
    paths_ = {L"TypeLib\\" + Guid(LIBID_IviConfigServerStandIn)};
    for (const CLSID* clsid : kObjectClasses) paths_.push_back(L"CLSID\\" + Guid(*clsid));
    ComPtr<ITypeLib> library;
    ASSERT_EQ(LoadTypeLibEx(own_.c_str(), REGKIND_NONE, library.Out()), S_OK);
    for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
      TYPEKIND kind;
      ComPtr<ITypeInfo> info;
      if (FAILED(library->GetTypeInfoType(i, &kind)) || (kind != TKIND_INTERFACE && kind != TKIND_DISPATCH) ||
          FAILED(library->GetTypeInfo(i, info.Out()))) {
        continue;
      }
      TYPEATTR* attributes = nullptr;
      ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
      paths_.push_back(L"Interface\\" + Guid(attributes->guid));
      info->ReleaseTypeAttr(attributes);
    }
    for (const std::wstring& path : paths_) before_[path] = RegistryTree::Read(HKEY_CLASSES_ROOT, path).Lines();
    // The test prefix has no registration of the library or the classes beside this test's
    // (one left by an earlier test, whose unregistration failed to take it, shows here).
    for (const std::wstring& path : paths_) {
      ASSERT_TRUE(before_[path].empty()) << "registered before the test: " << std::string(path.begin(), path.end());
    }
  }

  static std::wstring Guid(REFGUID guid) {
    wchar_t text[40];
    StringFromGUID2(guid, text, 40);
    return text;
  }
  static std::wstring Text(const std::wstring& path, const wchar_t* value) {
    wchar_t buffer[1024] = L"";
    DWORD bytes = sizeof buffer;
    if (RegGetValueW(HKEY_CLASSES_ROOT, path.c_str(), value, RRF_RT_REG_SZ, nullptr, buffer, &bytes) != ERROR_SUCCESS) {
      return L"<none>";
    }
    return buffer;
  }
  void ExpectAsBefore() {
    for (const std::wstring& path : paths_) {
      EXPECT_EQ(RegistryTree::Read(HKEY_CLASSES_ROOT, path).Lines(), before_[path])
          << std::string(path.begin(), path.end());
    }
  }

  static constexpr const CLSID* kObjectClasses[] = {&CLSID_IviSoftwareModule, &CLSID_IviPublishedAPI,
                                                    &CLSID_IviPhysicalName, &CLSID_IviPhysicalRange};
  std::vector<std::wstring> paths_;
  std::map<std::wstring, std::set<std::string>> before_;
};

TEST_F(StandInObjectClasses, RegistersTheClassesAndTheirLibraryAndTakesBackExactlyThat) {
  ASSERT_EQ(registerServer_(), S_OK);
  const std::wstring libid = Guid(LIBID_IviConfigServerStandIn);
  EXPECT_EQ(Text(std::wstring(kClassKey) + L"\\TypeLib", nullptr), libid);
  for (const CLSID* clsid : kObjectClasses) {
    const std::wstring key = L"CLSID\\" + Guid(*clsid);
    EXPECT_EQ(Text(key + L"\\InprocServer32", nullptr), own_);
    EXPECT_EQ(Text(key + L"\\InprocServer32", L"ThreadingModel"), L"Both");
    EXPECT_EQ(Text(key + L"\\TypeLib", nullptr), libid);
  }
  ComPtr<ITypeLib> registered;
  EXPECT_EQ(LoadRegTypeLib(LIBID_IviConfigServerStandIn, 1, 0, LOCALE_NEUTRAL, registered.Out()), S_OK);
  registered.Reset();

  ASSERT_EQ(unregisterServer_(), S_OK);
  EXPECT_FALSE(RegistryTree::Read(HKEY_CLASSES_ROOT, kClassKey).Exists());
  ExpectAsBefore();
}

TEST_F(StandInObjectClasses, WhereAnotherServerHoldsTheStoreClassNothingIsWritten) {
  Write(Server(), nullptr, L"C:\\Program Files\\IVI Foundation\\IVI\\Bin\\IviConfigServer.dll");
  EXPECT_EQ(registerServer_(), kTakenByAnother);
  ExpectAsBefore();
  EXPECT_EQ(unregisterServer_(), S_OK);
  ExpectAsBefore();
}

}  // namespace
