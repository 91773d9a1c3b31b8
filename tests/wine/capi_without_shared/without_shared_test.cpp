// The driver DLL on a machine without the IVI-C session component: this program sits in
// a folder of its own with the driver DLL beside it, and IviCShared_64.dll is nowhere
// the system would look for it. The driver loads all the same (the program would not
// start otherwise), registers, unregisters and serves COM; every C function that needs
// a session fails with a text that names the component, which GetError reads back; and
// the component is taken neither from the current folder nor from a relative PATH
// entry, but from an absolute one.
//
// Once loaded, the component stays in the process: the test that loads it comes last,
// and every test before it first checks that it is not loaded.
#include <gtest/gtest.h>

#include <objbase.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "capi/driver_declarations.h"
#include "platform/com_support/com_ptr.h"
#include "tests/paths/current_folder.h"
#include "tests/paths/loaded_dll.h"
#include "tests/paths/path_spellings.h"
#include "tests/paths/windows_path.h"
#include "tests/wine/com_module/server_footprint.h"
#include "tests/wine/com_module/working_driver.h"

namespace {

using namespace qorb::test;

constexpr ViStatus kFailure = static_cast<ViStatus>(0xBFFA0000UL);
constexpr ViStatus kNullPointer = static_cast<ViStatus>(0xBFFA0058UL);
constexpr wchar_t kComponent[] = L"IviCShared_64.dll";
constexpr char kSimulated[] = "Simulate=True, DriverSetup=slots=(1=rtd)";

// The build's own copy of the component, in a folder the system does not search.
std::wstring ComponentFolder() { return Folder(WindowsPath(QORB_IVI_C_SHARED_DLL)); }

HMODULE Driver() { return GetModuleHandleW(L"QORBRTDSimulator.dll"); }

std::wstring ModulePath(HMODULE module) {
  wchar_t path[MAX_PATH * 2] = L"";
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH * 2);
  return std::wstring(path, length < MAX_PATH * 2 ? length : 0);
}

template <class F>
F DriverEntry(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(Driver(), name)));
}

struct ErrorRecord {
  ViStatus code;
  std::string text;
};
ErrorRecord ErrorOf(ViSession vi) {
  ErrorRecord record{0, ""};
  char text[512] = "";
  EXPECT_EQ(QORBRTDSimulator_GetError(vi, &record.code, sizeof text, text), VI_SUCCESS);
  record.text = text;
  return record;
}

// What every C function that needs the component answers without it.
void ExpectComponentNamed(const ErrorRecord& record) {
  EXPECT_EQ(record.code, kFailure);
  EXPECT_NE(record.text.find("IviCShared_64.dll"), std::string::npos) << record.text;
  EXPECT_NE(record.text.find("IVI Shared Components"), std::string::npos) << record.text;
}

// PATH, or the current folder, changed for a scope.
class PathVariable {
 public:
  explicit PathVariable(const std::wstring& value) : saved_(Read()) {
    SetEnvironmentVariableW(L"PATH", value.c_str());
  }
  ~PathVariable() { SetEnvironmentVariableW(L"PATH", saved_.c_str()); }
  PathVariable(const PathVariable&) = delete;
  PathVariable& operator=(const PathVariable&) = delete;
  static std::wstring Read() {
    std::wstring value(32767, L'\0');
    const DWORD length = GetEnvironmentVariableW(L"PATH", &value[0], static_cast<DWORD>(value.size()));
    value.resize(length < value.size() ? length : 0);
    return value;
  }

 private:
  std::wstring saved_;
};

// A DLL of another kind under the component's name, in a folder of its own below the
// prefix's temporary folder; removed with the folder when this goes.
class ImpostorComponent {
 public:
  ImpostorComponent() {
    wchar_t temp[MAX_PATH] = L"";
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    if (length == 0 || length >= MAX_PATH) return;
    const std::wstring folder =
        std::wstring(temp) + L"qorb-impostor-" + std::to_wstring(GetCurrentProcessId());
    if (!CreateDirectoryW(folder.c_str(), nullptr)) return;
    folder_ = folder;
    const std::wstring file = folder_ + L"\\" + kComponent;
    if (CopyFileW(WindowsPath(QORB_OTHER_DLL).c_str(), file.c_str(), TRUE)) file_ = file;
  }
  ~ImpostorComponent() {
    if (!file_.empty()) DeleteFileW(file_.c_str());
    if (!folder_.empty()) RemoveDirectoryW(folder_.c_str());
  }
  ImpostorComponent(const ImpostorComponent&) = delete;
  ImpostorComponent& operator=(const ImpostorComponent&) = delete;
  // Its folder; empty when it could not be made.
  std::wstring Folder() const { return file_.empty() ? std::wstring() : folder_; }

 private:
  std::wstring folder_;
  std::wstring file_;
};

class WithoutComponent : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Driver(), nullptr) << "the driver DLL is not loaded";
    ASSERT_EQ(GetModuleHandleW(kComponent), nullptr)
        << "IviCShared_64.dll is already in this process: a test that loads it ran earlier";
    wchar_t found[MAX_PATH * 2] = L"";
    ASSERT_EQ(SearchPathW(nullptr, kComponent, nullptr, MAX_PATH * 2, found, nullptr), 0u)
        << "the prefix has IviCShared_64.dll on its search path: " << Utf8Path(found);
  }
  void TearDown() override {
    EXPECT_EQ(GetModuleHandleW(kComponent), nullptr) << "IviCShared_64.dll was loaded";
  }
};

using RegistrationWithoutComponent = WithoutComponent;

TEST_F(RegistrationWithoutComponent, RegistersServesComAndUnregisters) {
  using Entry = HRESULT(STDAPICALLTYPE*)();
  const auto registerServer = DriverEntry<Entry>("DllRegisterServer");
  const auto unregisterServer = DriverEntry<Entry>("DllUnregisterServer");
  ASSERT_NE(registerServer, nullptr);
  ASSERT_NE(unregisterServer, nullptr);
  const std::wstring path = ModulePath(Driver());
  ClassesRoots roots;
  RegistryGuard guard(roots);

  ASSERT_EQ(registerServer(), S_OK);
  EXPECT_LINES(ScriptLines(roots.machine()), ExpectedScriptLines(path));
  EXPECT_FALSE(TypeLibraryLines(roots.machine()).empty());

  ASSERT_HRESULT_SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  {
    ComPtr<IQORBRTDSimulator> driver;
    ASSERT_EQ(CoCreateInstance(CLSID_QORBRTDSimulator, nullptr, CLSCTX_INPROC_SERVER, IID_IQORBRTDSimulator,
                               driver.OutVoid()),
              S_OK);
    ExpectWorkingDriver(driver.Get());
  }
  CoUninitialize();

  ASSERT_EQ(unregisterServer(), S_OK);
  EXPECT_LINES(ScriptLines(roots.machine()), std::set<std::string>());
  EXPECT_LINES(TypeLibraryLines(roots.machine()), std::set<std::string>());
}

using CFunctionsWithoutComponent = WithoutComponent;

TEST_F(CFunctionsWithoutComponent, InitFailsNamingTheComponent) {
  for (bool withOptions : {false, true}) {
    SCOPED_TRACE(withOptions ? "InitWithOptions" : "init");
    QORBRTDSimulator_ClearError(VI_NULL);
    ViSession vi = 77;
    const ViStatus status =
        withOptions ? QORBRTDSimulator_InitWithOptions(const_cast<char*>("TCPIP0::simulated::INSTR"), VI_FALSE,
                                                       VI_FALSE, kSimulated, &vi)
                    : QORBRTDSimulator_init(const_cast<char*>("TCPIP0::127.0.0.1::INSTR"), VI_FALSE, VI_FALSE, &vi);
    EXPECT_EQ(status, kFailure);
    EXPECT_EQ(vi, static_cast<ViSession>(VI_NULL));
    const ErrorRecord record = ErrorOf(VI_NULL);
    EXPECT_EQ(record.code, kFailure);
    EXPECT_EQ(record.text,
              "Could not load IviCShared_64.dll (system error 126): the driver's C functions need the IVI Shared "
              "Components.");
  }
}

// Each call needs a session, or the session's lock: each fails the same way, with a
// made-up handle as with VI_NULL, and leaves the text for GetError.
TEST_F(CFunctionsWithoutComponent, SessionCallsFailNamingTheComponent) {
  struct Row {
    const char* name;
    ViStatus (*call)(ViSession);
  };
  const Row rows[] = {
      {"close", [](ViSession vi) { return QORBRTDSimulator_close(vi); }},
      {"reset", [](ViSession vi) { return QORBRTDSimulator_reset(vi); }},
      {"ConfigureTemperature", [](ViSession vi) { return QORBRTDSimulator_ConfigureTemperature(vi, "CH1", 1, 1); }},
      {"GetAttributeViInt32",
       [](ViSession vi) {
         ViInt32 value = 0;
         return QORBRTDSimulator_GetAttributeViInt32(vi, "", QORBRTDSIMULATOR_ATTR_CHANNEL_COUNT, &value);
       }},
      {"LockSession",
       [](ViSession vi) {
         ViBoolean has = VI_FALSE;
         return QORBRTDSimulator_LockSession(vi, &has);
       }},
      {"UnlockSession", [](ViSession vi) { return QORBRTDSimulator_UnlockSession(vi, nullptr); }},
  };
  for (ViSession vi : {static_cast<ViSession>(VI_NULL), static_cast<ViSession>(4242)}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + " on " + std::to_string(vi));
      QORBRTDSimulator_ClearError(VI_NULL);
      EXPECT_EQ(row.call(vi), kFailure);
      ExpectComponentNamed(ErrorOf(vi));
    }
  }
}

// The driver keeps the error record itself: per thread, as the component keeps the
// record of VI_NULL; texts of the C layer's own checks land in it too, ClearError
// empties it, and the text copy rule holds for GetError.
TEST_F(CFunctionsWithoutComponent, ErrorRecordIsTheThreadsOwn) {
  EXPECT_EQ(QORBRTDSimulator_GetRawDac(VI_NULL, "CH1", nullptr), kNullPointer);
  ErrorRecord record = ErrorOf(VI_NULL);
  EXPECT_EQ(record.code, kNullPointer);
  EXPECT_EQ(record.text, "Parameter RawDac is VI_NULL.");

  ViSession vi = VI_NULL;
  EXPECT_EQ(QORBRTDSimulator_init(const_cast<char*>("TCPIP0::127.0.0.1::INSTR"), VI_FALSE, VI_FALSE, &vi), kFailure);
  record = ErrorOf(VI_NULL);
  ExpectComponentNamed(record);
  ViStatus code = 0;
  EXPECT_EQ(QORBRTDSimulator_GetError(VI_NULL, &code, 0, nullptr), static_cast<ViStatus>(record.text.size() + 1));
  char cut[8] = "";
  EXPECT_EQ(QORBRTDSimulator_GetError(VI_NULL, nullptr, sizeof cut, cut), static_cast<ViStatus>(record.text.size() + 1));
  EXPECT_EQ(std::string(cut), record.text.substr(0, sizeof cut - 1));

  ErrorRecord other{1, "not read"};
  std::thread([&other] { other = ErrorOf(VI_NULL); }).join();
  EXPECT_EQ(other.code, VI_SUCCESS);
  EXPECT_EQ(other.text, "");

  EXPECT_EQ(QORBRTDSimulator_ClearError(VI_NULL), VI_SUCCESS);
  record = ErrorOf(VI_NULL);
  EXPECT_EQ(record.code, VI_SUCCESS);
  EXPECT_EQ(record.text, "");
}

// The status texts are the driver's own table: they need no component.
TEST_F(CFunctionsWithoutComponent, ErrorMessageStillWorks) {
  char text[256] = "";
  EXPECT_EQ(QORBRTDSimulator_error_message(VI_NULL, kFailure, text), VI_SUCCESS);
  EXPECT_STREQ(text, "Failure cannot recover.");
}

// A DLL under the component's name that lacks its functions is let go again, and the
// text says which function it lacks.
TEST_F(CFunctionsWithoutComponent, ComponentWithoutItsFunctionsIsNamed) {
  ImpostorComponent impostor;
  ASSERT_FALSE(impostor.Folder().empty()) << "cannot place a DLL under the component's name";
  {
    PathVariable path(impostor.Folder() + L";" + PathVariable::Read());
    ViSession vi = VI_NULL;
    EXPECT_EQ(QORBRTDSimulator_init(const_cast<char*>("TCPIP0::127.0.0.1::INSTR"), VI_FALSE, VI_FALSE, &vi),
              kFailure);
  }
  const ErrorRecord record = ErrorOf(VI_NULL);
  EXPECT_EQ(record.code, kFailure);
  EXPECT_EQ(record.text, "IviCShared_64.dll has no IviSession_New: the driver's C functions need the IVI "
                         "Shared Components.");
}

// A copy of the component in the current folder, or in a folder a relative PATH entry
// names, is not taken: either could be anyone's.
TEST_F(CFunctionsWithoutComponent, CurrentFolderAndRelativePathAreNotSearched) {
  CurrentFolder current(ComponentFolder());
  ASSERT_TRUE(current.set()) << "cannot enter " << Utf8Path(ComponentFolder());
  PathVariable path(L".;" + PathVariable::Read());
  ViSession vi = VI_NULL;
  EXPECT_EQ(QORBRTDSimulator_InitWithOptions(const_cast<char*>("TCPIP0::simulated::INSTR"), VI_FALSE, VI_FALSE,
                                             kSimulated, &vi),
            kFailure);
  ExpectComponentNamed(ErrorOf(VI_NULL));
}

// Last: the component stays loaded once it was found. Found on an absolute PATH
// entry (where the IVI Shared Components put their folder) by the first calls after it
// became available, made by several threads at once: each opens a session on the one
// copy loaded, reads an attribute and closes it (on its own thread, whose apartment ends
// with it).
TEST(CFunctionsOnceTheComponentIsThere, FoundOnPathByThreadsAtOnce) {
  ASSERT_EQ(GetModuleHandleW(kComponent), nullptr);
  ViSession vi = VI_NULL;
  ASSERT_EQ(QORBRTDSimulator_init(const_cast<char*>("TCPIP0::127.0.0.1::INSTR"), VI_FALSE, VI_FALSE, &vi), kFailure);

  ClassesRoots roots;
  RegistryGuard guard(roots);
  using Entry = HRESULT(STDAPICALLTYPE*)();
  ASSERT_EQ(DriverEntry<Entry>("DllRegisterServer")(), S_OK);
  struct Outcome {
    ViStatus init = 1;
    std::string text;
    ViStatus read = 1;
    ViInt32 channels = 0;
    ViStatus close = 1;
  };
  constexpr int kThreads = 4;
  Outcome outcomes[kThreads];
  {
    PathVariable path(PathVariable::Read() + L";" + ComponentFolder());
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&ready, &outcome = outcomes[i]] {
        ready.fetch_add(1);
        while (ready.load() < kThreads) std::this_thread::yield();
        ViSession session = VI_NULL;
        outcome.init = QORBRTDSimulator_InitWithOptions(const_cast<char*>("TCPIP0::simulated::INSTR"), VI_FALSE,
                                                        VI_FALSE, kSimulated, &session);
        if (outcome.init != VI_SUCCESS) {
          outcome.text = ErrorOf(VI_NULL).text;
          return;
        }
        outcome.read = QORBRTDSimulator_GetAttributeViInt32(session, "", QORBRTDSIMULATOR_ATTR_CHANNEL_COUNT,
                                                            &outcome.channels);
        outcome.close = QORBRTDSimulator_close(session);
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  const HMODULE component = GetModuleHandleW(kComponent);
  ASSERT_NE(component, nullptr);
  EXPECT_EQ(ModulePath(component), ComponentFolder() + L"\\" + kComponent);
  for (int i = 0; i < kThreads; ++i) {
    SCOPED_TRACE("thread " + std::to_string(i));
    EXPECT_EQ(outcomes[i].init, VI_SUCCESS) << outcomes[i].text;
    EXPECT_EQ(outcomes[i].read, VI_SUCCESS);
    EXPECT_GT(outcomes[i].channels, 0);
    EXPECT_EQ(outcomes[i].close, VI_SUCCESS);
  }
  EXPECT_EQ(DriverEntry<Entry>("DllUnregisterServer")(), S_OK);
}

}  // namespace
