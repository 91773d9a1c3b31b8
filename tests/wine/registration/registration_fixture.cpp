/*
 * Builds the state a registration test starts from, runs the program on it and reads back what
 * changed. The constructor records its failures instead of raising them, so Ready has to be asked
 * before a test relies on the fixture. A run goes through the library in this process or through
 * the built program in a child process, and both give the same RegistrationRun. Afterwards the
 * store can be read as text or through COM, and the registry through the free functions. The
 * destructor undoes the fixture's own registrations alone: a test that installs the driver must
 * uninstall it.
 */
#include "registration_fixture.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "com/module/app_id.h"
#include "qorb_rtd_simulator.h"
#include "registration/com_call_error.h"
#include "registration/registration_output.h"
#include "registration/registration_program.h"
#include "registration/server_classes.h"
#include "tests/paths/loaded_dll.h"
#include "tests/paths/windows_path.h"
#include "tests/wine/com_module/registry_tree.h"

namespace qorb::test {

// A complete chain that has nothing to do with the driver: the logical name leads to the session,
// and the session to the module and the asset.
const char kOtherEntries[] =
    "[SoftwareModule OtherDriver]\n"
    "Prefix = OtherDriver\n"
    "[HardwareAsset Bench1]\n"
    "IOResourceDescriptor = TCPIP0::192.0.2.5::INSTR\n"
    "[DriverSession OtherSession]\n"
    "SoftwareModule = OtherDriver\n"
    "HardwareAsset = Bench1\n"
    "Simulate = true\n"
    "[LogicalName OtherLogical]\n"
    "Session = OtherSession\n";

// Meant to follow kOtherEntries, since Bench1 is defined there and not here. The module's name is
// the one DriverModule looks up.
const char kModuleWithSession[] =
    "[SoftwareModule QORBRTDSimulator]\n"
    "Prefix = QORBRTDSimulator\n"
    "[DriverSession RtdSession]\n"
    "SoftwareModule = QORBRTDSimulator\n"
    "HardwareAsset = Bench1\n"
    "Simulate = true\n"
    "[LogicalName RtdLogical]\n"
    "Session = RtdSession\n";

namespace {

// Two minutes, after which RunProgram ends the child, so a hanging program becomes a failed test
// and not a stalled one.
constexpr DWORD kProgramDeadlineMs = 120000;

// Nothing is put between lines, so each must bring its own newline; the failure table counts on
// the one at the end of `err`.
class CapturedOutput : public registration::RegistrationOutput {
 public:
  void Progress(const std::string& line) override { out += line; }
  void Warning(const std::string& line) override { out += line; }  // as the program writes it
  void Failure(const std::string& line) override { err += line; }
  std::string out;
  std::string err;
};

// Gives an empty string for a file that cannot be opened, just as for an empty one, so a caller
// cannot tell them apart. The bytes come back as they are, with no newline translation.
std::string ReadFileText(const std::wstring& path) {
  // Sharing read, write and delete lets the file be read even while another handle to it is open.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
  CloseHandle(file);
  return text;
}

// The TRUE makes the handle inheritable, without which the child could not write to it.
// CREATE_ALWAYS empties the file, so a second run on the same fixture does not show the first
// one's output.
HANDLE InheritableFile(const std::wstring& path) {
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, nullptr, TRUE};
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &attributes, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

using EntryPoint = HRESULT(STDAPICALLTYPE*)();

// A missing export comes back as a failure code, so the constructor stores it like a failed
// registration and Ready reports it.
HRESULT CallEntry(HMODULE module, const char* name) {
  auto entry = reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return entry ? entry() : E_NOINTERFACE;
}

}  // namespace

std::wstring RegistrationFixture::DriverDll() { return WindowsPath(QORB_DRIVER_DLL); }
std::wstring RegistrationFixture::ProgramPath() { return WindowsPath(QORB_REGISTER_EXE); }

// The IVI shared DLL is copied too, so that it lies beside the driver copy and a test can delete
// it there. The first copy that fails ends the work with an empty path.
std::wstring RegistrationFixture::CopyDriver() const {
  const std::wstring source = DriverDll();
  // The + 1 keeps the backslash: in Z:\build\QORBRTDSimulator.dll the last one is at index 8, so
  // the first 9 characters, Z:\build\, remain.
  const std::wstring folder = source.substr(0, source.find_last_of(L'\\') + 1);
  for (const wchar_t* name : {L"IviCShared_64.dll", L"QORBRTDSimulator.dll"}) {
    if (!CopyFileW((folder + name).c_str(), Scratch(name).c_str(), FALSE)) return std::wstring();
  }
  return Scratch(L"QORBRTDSimulator.dll");
}

RegistrationFixture::RegistrationFixture(bool withServer)
    : comResult_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {
  // Left null without a server, which Ready takes as nothing to check.
  if (withServer) standIn_ = std::make_unique<StandInRegistration>();
  // The driver's type library refers to the IVI driver type library, which a machine with
  // the IVI Shared Components has registered.
  typeLibDll_ = LoadDll(WindowsPath(QORB_IVI_TYPELIB_DLL), 0, &typeLibLoadFailure_);
  // E_FAIL for a DLL that did not load also keeps the destructor from calling into a null module.
  typeLibResult_ = typeLibDll_ ? CallEntry(typeLibDll_, "DllRegisterServer") : E_FAIL;
  master_ = WriteMasterStore(kOtherEntries);
}

RegistrationFixture::~RegistrationFixture() {
  if (SUCCEEDED(typeLibResult_)) CallEntry(typeLibDll_, "DllUnregisterServer");
  if (typeLibDll_) FreeLibrary(typeLibDll_);
  standIn_.reset();
  // S_FALSE, COM already initialized on this thread, counts as success too and needs its matching
  // call.
  if (SUCCEEDED(comResult_)) CoUninitialize();
}

// Reports the first failure in the order of the setup and leaves `why` alone on success.
bool RegistrationFixture::Ready(std::string* why) const {
  if (FAILED(comResult_)) {
    *why = "CoInitializeEx failed";
  } else if (standIn_ && FAILED(standIn_->Result())) {
    *why = standIn_->LoadFailure().empty() ? "the stand-in could not be registered"
                                           : standIn_->LoadFailure();
  } else if (!typeLibLoadFailure_.empty()) {
    *why = typeLibLoadFailure_;
  } else if (FAILED(typeLibResult_)) {
    *why = "the IVI driver type library could not be registered";
  } else {
    return true;
  }
  return false;
}

// Writes the same file name each time, so the earlier store is replaced. It also points the master
// location back at this file, which undoes an earlier NameMasterStore.
std::wstring RegistrationFixture::WriteMasterStore(const std::string& contents) {
  master_ = folder_.Write(L"IviConfigurationStore.store", contents);
  locations_.SetMaster(master_);
  return master_;
}

// Reads the file last written by WriteMasterStore, even when NameMasterStore has since named
// another path.
std::string RegistrationFixture::MasterStoreText() const { return ReadFileText(master_); }

// Runs in the test's own process and COM apartment; the lines are collected in memory, with no
// files or child process as in RunProgram.
RegistrationRun RegistrationFixture::RunLibrary(registration::Action action, const std::wstring& dll) const {
  CapturedOutput output;
  registration::RegistrationCommand command;
  command.action = action;
  command.dllPath = dll;
  RegistrationRun run;
  run.exitCode = registration::ToInt(registration::RegistrationProgram(output).Run(command));
  run.out = output.out;
  run.err = output.err;
  return run;
}

// The exit code stays at its initial -1 when the child does not start or has to be stopped, so
// neither is mistaken for a code the program returned.
RegistrationRun RegistrationFixture::RunProgram(const std::wstring& arguments) const {
  RegistrationRun run;
  const std::wstring outPath = folder_.PathOf(L"program.out");
  const std::wstring errPath = folder_.PathOf(L"program.err");
  HANDLE out = InheritableFile(outPath);
  HANDLE err = InheritableFile(errPath);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  // Without this flag the three handles set below would be ignored.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  // CreateProcessW may write into the command line, so it needs a buffer of its own that is not
  // const. The program's path comes first, in quotes, because the child takes the first word as
  // its own name.
  std::wstring commandLine = L"\"" + ProgramPath() + L"\" " + arguments;
  PROCESS_INFORMATION process = {};
  const BOOL started = CreateProcessW(ProgramPath().c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  // The child has its own inherited handles by now. Closing ours before looking at `started`
  // covers the failed start as well.
  CloseHandle(out);
  CloseHandle(err);
  if (!started) {
    run.err = "the program could not be started";
    return run;
  }
  if (WaitForSingleObject(process.hProcess, kProgramDeadlineMs) == WAIT_OBJECT_0) {
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    run.exitCode = static_cast<int>(code);
  } else {
    TerminateProcess(process.hProcess, 99);
    // TerminateProcess returns before the process is gone; the wait gives it up to ten seconds to
    // end and let go of its output files. The 99 is not passed on to the caller.
    WaitForSingleObject(process.hProcess, 10000);
    run.err = "the program still ran at its deadline: stopped\n";
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  run.out = ReadFileText(outPath);
  // Appended, so a deadline message stays in front of what the child wrote before it was stopped.
  run.err += ReadFileText(errPath);
  return run;
}

// Loads the fixture's file into a new object, so a test sees what was saved and not what some
// earlier object still holds. It throws when the store's class cannot be created.
DispatchObject RegistrationFixture::ReadStore() const {
  ComPtr<IDispatch> object;
  registration::ThrowIfFailed(CoCreateInstance(registration::kStoreClass, nullptr, CLSCTX_INPROC_SERVER,
                                               IID_IDispatch, object.OutVoid()));
  DispatchObject store(std::move(object));
  store.Call(L"Deserialize", Arguments(DispatchArgument::Text(master_)));
  return store;
}

bool DriverClassRegistered() {
  HKEY key = nullptr;
  // Tests the ProgID key alone, not the CLSID. Any error in opening it, not just a missing key,
  // counts as not registered.
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"QORBRTDSimulator.QORBRTDSimulator", 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

std::wstring DriverClassServer() {
  wchar_t id[40] = {};
  StringFromGUID2(CLSID_QORBRTDSimulator, id, 40);
  const std::wstring key = std::wstring(L"CLSID\\") + id + L"\\InprocServer32";
  wchar_t path[1024] = L"";
  // Holds back one character for the terminating null: with 2-byte characters, 2048 - 2 = 2046
  // bytes.
  DWORD bytes = sizeof path - sizeof(wchar_t);
  // The null value name reads the key's default value, where COM keeps the server's path. A value
  // that is no string, or is too long for the buffer, gives an empty result.
  if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, path, &bytes) != ERROR_SUCCESS) {
    return std::wstring();
  }
  return path;
}

namespace {

std::wstring GuidText(const GUID& id) {
  // A GUID in braces takes 38 characters and a null, so 40 are enough.
  wchar_t text[40] = {};
  StringFromGUID2(id, text, 40);
  return text;
}

// Cuts each wide character to a char, which is right for ASCII text such as the key paths passed
// here.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The Interface keys of one view whose TypeLib key names the driver's library.
std::vector<std::wstring> DriverInterfaces(const std::wstring& classes) {
  std::vector<std::wstring> found;
  HKEY interfaces = nullptr;
  // A view without an Interface key gives an empty list and is not an error.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (classes + L"\\Interface").c_str(), 0, KEY_READ, &interfaces) !=
      ERROR_SUCCESS) {
    return found;
  }
  const std::wstring library = GuidText(LIBID_QORBRTDSimulatorLib);
  wchar_t name[256];
  for (DWORD i = 0;; ++i) {
    // Has to be set again on each turn, because the call replaces it with the length of the name
    // it found.
    DWORD length = 256;
    if (RegEnumKeyExW(interfaces, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    wchar_t text[64] = {};
    DWORD bytes = sizeof text - sizeof(wchar_t);
    // Interfaces without a TypeLib key are passed over. The comparison ignores case, since the hex
    // digits of a GUID may be registered in either.
    if (RegGetValueW(interfaces, (std::wstring(name) + L"\\TypeLib").c_str(), nullptr, RRF_RT_REG_SZ, nullptr, text,
                     &bytes) == ERROR_SUCCESS &&
        _wcsicmp(text, library.c_str()) == 0) {
      found.push_back(L"Interface\\" + std::wstring(name));
    }
  }
  RegCloseKey(interfaces);
  return found;
}

}  // namespace

// Joins a fixed list of keys with the interfaces found by their type library. Two snapshots can be
// compared as sets to show that nothing changed.
std::set<std::string> DriverRegistryLines() {
  std::set<std::string> lines;
  for (const std::wstring classes : {L"Software\\Classes", L"Software\\Classes\\Wow6432Node"}) {
    std::vector<std::wstring> keys = {
        L"CLSID\\" + GuidText(CLSID_QORBRTDSimulator), L"CLSID\\" + GuidText(CLSID_QORBRTDSimulatorChannel),
        L"AppID\\" + GuidText(kQorbAppId), L"AppID\\QORBRTDSimulator.dll",
        L"TypeLib\\" + GuidText(LIBID_QORBRTDSimulatorLib), L"QORBRTDSimulator.QORBRTDSimulator",
        L"QORBRTDSimulator.QORBRTDSimulator.1", L"QORBRTDSimulator.Channel", L"QORBRTDSimulator.Channel.1"};
    for (const std::wstring& key : DriverInterfaces(classes)) keys.push_back(key);
    for (const std::wstring& key : keys) {
      const std::wstring path = classes + L"\\" + key;
      for (const std::string& line : RegistryTree::Read(HKEY_LOCAL_MACHINE, path).Lines()) {
        // The path in front keeps equal values from different keys or views apart; without it the
        // set would merge them into one.
        lines.insert(Narrow(path) + ": " + line);
      }
    }
  }
  return lines;
}

// Converts whatever number type the store returns, and throws if the value cannot become a 32-bit
// integer. The result goes into a second variant, so the caller's stays as it was despite the
// const_cast.
long LongOf(const ComVariant& value) {
  ComVariant number;
  registration::ThrowIfFailed(VariantChangeType(number.Get(), const_cast<VARIANT*>(value.Get()), 0, VT_I4));
  return V_I4(number.Get());
}

DispatchObject DriverModule(const DispatchObject& store) {
  return store.ObjectProperty(L"SoftwareModules")
      .ObjectProperty(L"Item", Arguments(DispatchArgument::Text(L"QORBRTDSimulator")));
}

DispatchObject SessionOf(const DispatchObject& store, const wchar_t* name) {
  ComVariant value = store.Call(L"GetDriverSession", Arguments(DispatchArgument::Text(name)));
  ComPtr<IDispatch> session;
  // Takes a reference of its own, so the session outlives `value`, which releases its one on
  // return. The variant must hold an object.
  registration::ThrowIfFailed(V_DISPATCH(value.Get())->QueryInterface(IID_IDispatch, session.OutVoid()));
  return DispatchObject(std::move(session));
}

long CountOf(const DispatchObject& store, const wchar_t* collection) {
  return LongOf(store.ObjectProperty(collection).Property(L"Count"));
}

bool Holds(const DispatchObject& store, const wchar_t* collection, const std::wstring& name) {
  // The try takes in the collection lookup as well, so a ComCallError from either call reads as
  // not held. Other exceptions pass through to the test.
  try {
    store.ObjectProperty(collection).ObjectProperty(L"Item", Arguments(DispatchArgument::Text(name)));
    return true;
  } catch (const registration::ComCallError&) {
    return false;
  }
}

}  // namespace qorb::test
