/*
 * Reaches the driver through functions looked up by name in one DLL handle that all the helpers
 * share, so object creation, the unload check and registration act on the same loaded server. A
 * global test environment puts COM in place before the first test runs. On top of that, the
 * helpers read results back from outside the driver: error information from the thread, option
 * strings from a log file, and requests from the emulator's record.
 */
#include "driver_fixture.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_strings.h"
#include "tests/emulator/rtd_card_model.h"
#include "tests/paths/loaded_dll.h"
#include "tests/paths/windows_path.h"

namespace driver_class {

namespace {

::testing::Environment* const com = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using ServerCall = HRESULT(STDAPICALLTYPE*)();

// The static makes the load happen once, on the first call. A failed load is reported in the test
// that triggered it; later calls just return null.
HMODULE DriverDll() {
  static const HMODULE dll = [] {
    std::string failure;
    HMODULE dll = qorb::test::LoadServerDll(qorb::test::WindowsPath(QORB_DRIVER_DLL), &failure);
    if (dll == nullptr) ADD_FAILURE() << failure;
    return dll;
  }();
  return dll;
}

// Null when the DLL did not load or does not export the name, so callers test the pointer before
// calling.
template <class Entry>
Entry EntryPoint(const char* name) {
  HMODULE dll = DriverDll();
  return dll == nullptr
             ? nullptr
             : reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

}  // namespace

std::string Narrow(BSTR text) { return BstrToNarrow(text, CP_ACP); }

// `out` is not written when the entry point is missing or the class object is refused. COM
// requires IID_IUnknown as `iid` when `outer` is given.
HRESULT CreateDriver(IUnknown* outer, REFIID iid, void** out) {
  GetClassObject entry = EntryPoint<GetClassObject>("DllGetClassObject");
  if (entry == nullptr) return E_FAIL;
  ComPtr<IClassFactory> factory;
  HRESULT hr = entry(CLSID_QORBRTDSimulator, IID_IClassFactory, factory.OutVoid());
  if (FAILED(hr)) return hr;
  return factory->CreateInstance(outer, iid, out);
}

ComPtr<IQORBRTDSimulator> NewDriver() {
  ComPtr<IQORBRTDSimulator> driver;
  EXPECT_EQ(S_OK, CreateDriver(nullptr, __uuidof(IQORBRTDSimulator), driver.OutVoid()));
  return driver;
}

bool ServerIsIdle() {
  ServerCall canUnload = EntryPoint<ServerCall>("DllCanUnloadNow");
  return canUnload != nullptr && canUnload() == S_OK;
}

ErrorSeen TakeError() {
  ErrorSeen seen;
  ComPtr<IErrorInfo> info;
  // GetErrorInfo answers S_FALSE, a success code, when there is no error object, so SUCCEEDED
  // would not do here.
  if (GetErrorInfo(0, info.Out()) != S_OK || !info) return seen;
  seen.present = true;
  ComBstr description, source, helpFile;
  info->GetDescription(description.Out());
  info->GetSource(source.Out());
  info->GetHelpFile(helpFile.Out());
  info->GetGUID(&seen.iid);
  info->GetHelpContext(&seen.helpContext);
  // A null BSTR is a valid empty string in COM, but building a std::wstring from a null pointer is
  // undefined.
  seen.description = description.Get() ? description.Get() : L"";
  seen.source = source.Get() ? source.Get() : L"";
  seen.helpFile = helpFile.Get() ? helpFile.Get() : L"";
  return seen;
}

HRESULT Initialize(IIviDriver* driver, const std::string& resource, const std::string& options) {
  ComBstr name = ComBstr::FromNarrow(resource, CP_ACP);
  ComBstr optionString = ComBstr::FromNarrow(options, CP_ACP);
  return driver->Initialize(name.Get(), VARIANT_FALSE, VARIANT_FALSE, optionString.Get());
}

// --- Files ------------------------------------------------------------------------------

TempFile::TempFile(const std::string& stem, const std::string& extension) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  // GetTempPathW ends the folder with a backslash. Stem "trace" and extension ".xml" in process
  // 1234 give "qorb_dc_trace_1234.xml"; two objects with equal stem and extension in one process
  // would share a file.
  std::string path = WideToNarrow(folder, wcslen(folder), CP_ACP) + "qorb_dc_" + stem + "_" +
                     std::to_string(GetCurrentProcessId()) + extension;
  // tolower is undefined for negative values other than EOF, hence the unsigned char step for
  // non-ASCII path bytes.
  for (char& c : path) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  path_ = path;
  DeleteFileA(path_.c_str());
}

TempFile::~TempFile() { DeleteFileA(path_.c_str()); }

// A file that cannot be opened reads as an empty string. Binary mode keeps the line ends as
// written.
std::string TempFile::Read() const {
  std::ifstream in(path_, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

HandedDown::HandedDown(const Mainframe& mainframe) : log_("calllog"), driver_(NewDriver()) {
  if (!driver_) return;
  ComPtr<IQORBRTDSimulatorPlatform> platform = As<IQORBRTDSimulatorPlatform>(driver_.Get());
  // The log is opened only after this Initialize returns, so the first one searched for is that of
  // the first For call.
  EXPECT_EQ(S_OK, Initialize(driver_.Get(), mainframe.Resource(), ""));  // the card found by scan
  ComBstr path = ComBstr::FromNarrow(log_.Path(), CP_ACP);
  ComBstr mode = ComBstr::FromNarrow("w", CP_ACP);
  EXPECT_EQ(S_OK, platform->OpenLogFile(path.Get(), mode.Get()));
  EXPECT_EQ(S_OK, driver_->Close());
}

// The log file closes with the object's library session, before the file goes.
HandedDown::~HandedDown() { driver_ = ComPtr<IQORBRTDSimulator>(); }

std::string HandedDown::For(const std::string& resource, const std::string& options,
                            HRESULT* initialize) {
  if (!driver_) return "(no driver)";
  *initialize = Initialize(driver_.Get(), resource, options);
  if (SUCCEEDED(*initialize)) driver_->Close();
  const std::string text = log_.Read();
  // The log grows across calls. Starting at the length read last time skips the earlier sessions'
  // entries.
  const std::size_t line = text.find("ImpInherent::Initialize", seen_);
  // Moved on before the early returns, so a call that finds nothing still leaves the next one a
  // correct start.
  seen_ = text.size();
  if (line == std::string::npos) return "(no Initialize in the call log)";
  const std::string key = "optionString = ";
  const std::size_t begin = text.find(key, line);
  if (begin == std::string::npos) return "(no optionString in the call log)";
  const std::size_t end = text.find_first_of("\r\n", begin);
  // The key is 15 characters: with begin 100 and end 150 the value is the 35 characters from 115.
  // Without a line end, substr cuts the oversized count at the end of the text.
  return text.substr(begin + key.size(), end - begin - key.size());
}

// --- Registration ------------------------------------------------------------------------

namespace {

bool DriverClassKeyExists() {
  wchar_t clsid[64];
  StringFromGUID2(CLSID_QORBRTDSimulator, clsid, 64);
  HKEY key = nullptr;
  const std::wstring path = std::wstring(L"CLSID\\") + clsid;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

}  // namespace

RegisteredDriver::RegisteredDriver() {
  if (DriverClassKeyExists()) {
    // registeredHere_ stays false, so the destructor leaves a registration it did not make.
    ok_ = true;
    return;
  }
  ServerCall registerServer = EntryPoint<ServerCall>("DllRegisterServer");
  ok_ = registerServer != nullptr && registerServer() == S_OK;
  registeredHere_ = ok_;
}

RegisteredDriver::~RegisteredDriver() {
  if (!registeredHere_) return;
  ServerCall unregisterServer = EntryPoint<ServerCall>("DllUnregisterServer");
  EXPECT_TRUE(unregisterServer != nullptr && unregisterServer() == S_OK);
  EXPECT_FALSE(DriverClassKeyExists());
}

// --- The card -----------------------------------------------------------------------------

Mainframe::Mainframe()
    : emulator(emu::CardEmulator::OnRandomLoopback()), card(std::make_shared<emu::RtdCardModel>()) {
  emulator->Insert(kCardSlot, card);
}

std::vector<std::uint32_t> Mainframe::CardOpcodes() const {
  std::vector<std::uint32_t> opcodes;
  for (const emu::RecordedRequest& r : emulator->Requests()) {
    if (r.slot == kCardSlot) opcodes.push_back(r.opcode);
  }
  return opcodes;
}

// Counts distinct connection numbers among the recorded requests of every slot: requests on 1, 1
// and 2 give 2. A connection that sent nothing since the last Clear is not counted.
std::size_t Mainframe::Connections() const {
  std::set<int> seen;
  for (const emu::RecordedRequest& r : emulator->Requests()) seen.insert(r.connection);
  return seen.size();
}

}  // namespace driver_class
