// The driver under a misbehaving card, through the C functions: every fault the card
// emulator injects, on Initialize, a setter (a channel's output), a getter (the same
// output) and close. Each row states the status and error text of the faulted call,
// which must come back within the session time-out plus one wait tick (with room for a
// slow machine), and what the session is good for afterwards. The rows run at once,
// each on a thread of its own against a mainframe of its own on a loopback address, so
// that the rows which wait out the 25-second time-out cost one wait together. The
// process's handles are counted before and after the rows, and no driver object may
// outlive them.
#include <gtest/gtest.h>

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qorb_rtd_simulator.h"

#include "capi/QORBRTDSimulator.h"
#include "tests/emulator/card_emulator.h"
#include "tests/emulator/rtd_card_model.h"
#include "tests/wine/capi_faults/absent_class.h"
#include "tests/wine/capi_faults/row_threads.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr ViStatus S(unsigned long bits) { return static_cast<ViStatus>(bits); }
constexpr ViStatus kDriverError = S(0xBFFA4001);  // a library error, wrapped with its message
constexpr ViStatus kInvalidSession = S(0xBFFA1190);

// The access library's session time-out and wait tick, and what a slow machine under
// Wine may add to them. Initialize's own work (the driver object, the configuration
// store and trace listener look-ups) comes on top: it is taken to be as long as a clean
// Initialize took on the same thread while every row made one at once.
constexpr auto kSessionTimeout = 25s;
constexpr auto kWaitTick = 250ms;
constexpr auto kBound = kSessionTimeout + kWaitTick + 5s;

// The IVI Configuration Server, which Initialize looks for first; this machine has none.
const CLSID kConfigurationServer = {0xEBC90D48, 0x10D2, 0x4E40, {0xAE, 0x35, 0xC9, 0x93, 0xE1, 0x27, 0xB8, 0x15}};

// How long the mainframe may take to see a connection end: a delayed reply holds its
// connection's thread until the delay is over.
constexpr auto kConnectionGrace = 10s;

constexpr std::uint8_t kCardSlot = 1;
constexpr const char* kOptions = "DriverSetup=slots=(1)";
constexpr ViReal64 kOutput = 1234.5;

// The exchange each operation's fault hits. Initialize's is the channel count: the
// exchange after the card's open request, whose failure Initialize reports (a failed
// open only suppresses the reset). Close's is the card's close request.
constexpr std::uint32_t kChannelCount = 0x000B0001;
constexpr std::uint32_t kPutOutput = 0x000B0100;
constexpr std::uint32_t kGetOutput = 0x000B0101;
constexpr std::uint32_t kModuleClose = 0x7FFF0002;

constexpr const char* kTimedOut = "QORBRTDSimulator: Driver error code 0xbaad001a : Network timeout.";
constexpr const char* kLost = "QORBRTDSimulator: Driver error code 0xbaad0011 : Network connection was lost.";
constexpr const char* kUndecodable =
    "QORBRTDSimulator: Driver error code 0xbaad0022 : Failed to decode received network data.";
constexpr const char* kBadReply = "QORBRTDSimulator: Driver error code 0xbaad0025 : Bad operation response message.";
constexpr const char* kRefused =
    "QORBRTDSimulator: Driver error code 0xffff400b : Unable to connect to the specified instrument.  "
    "Error 'Remote connection was refused.'";

enum class Op { kInitialize, kSetter, kGetter, kClose };
const char* const kOpNames[] = {"Initialize", "setter", "getter", "close"};

enum class After {
  kUsable,    // a clean getter gives the card's value, and close succeeds
  kClosable,  // the connection is given up: getters fail at once or after one time-out, close succeeds
  kReopens,   // no session is left; a new one on the same mainframe works
  kGone,      // no session is left, and nobody listens for a new one
};
const char* const kAfterNames[] = {"usable", "closable", "reopens", "gone"};

struct Injection {
  const char* name;
  bool nobodyListening;  // the mainframe is gone instead of misbehaving
  emu::Fault fault;
  std::chrono::milliseconds delay;
  std::size_t bytes;
};
const Injection kDropped{"reply dropped", false, emu::Fault::kNeverAnswer, 0ms, 0};
const Injection kDelayed{"reply after the time-out", false, emu::Fault::kDelay, 27s, 0};
const Injection kDripped{"reply byte by byte", false, emu::Fault::kByteAtATime, 20ms, 0};
const Injection kGarbage{"garbage", false, emu::Fault::kGarbage, 0ms, 16};
const Injection kWrongTag{"wrong tag", false, emu::Fault::kWrongTag, 0ms, 0};
const Injection kWrongCode{"wrong reply code", false, emu::Fault::kWrongReplyCode, 0ms, 0};
const Injection kForeignSlot{"another slot's reply", false, emu::Fault::kForeignSlot, 0ms, 0};
const Injection kCutOff{"reset mid-frame", false, emu::Fault::kCloseMidFrame, 0ms, 0};
const Injection kStopsReading{"peer stops reading", false, emu::Fault::kStopReading, 0ms, 0};
const Injection kNobody{"nobody listening", true, emu::Fault::kNeverAnswer, 0ms, 0};

struct Row {
  const Injection* injection;
  Op op;
  ViStatus status;
  const char* text;  // the error text, or "" for a success
  After after;
};

// clang-format off
const Row kRows[] = {
    {&kDropped,      Op::kInitialize, kDriverError, kTimedOut,    After::kReopens},
    {&kDelayed,      Op::kInitialize, kDriverError, kTimedOut,    After::kReopens},
    {&kDripped,      Op::kInitialize, VI_SUCCESS,   "",           After::kUsable},
    {&kGarbage,      Op::kInitialize, kDriverError, kUndecodable, After::kReopens},
    {&kWrongTag,     Op::kInitialize, kDriverError, kBadReply,    After::kReopens},
    {&kWrongCode,    Op::kInitialize, kDriverError, kTimedOut,    After::kReopens},
    {&kForeignSlot,  Op::kInitialize, kDriverError, kTimedOut,    After::kReopens},
    {&kCutOff,       Op::kInitialize, kDriverError, kLost,        After::kReopens},
    {&kStopsReading, Op::kInitialize, kDriverError, kTimedOut,    After::kReopens},
    {&kNobody,       Op::kInitialize, kDriverError, kRefused,     After::kGone},

    {&kDropped,      Op::kSetter,     kDriverError, kTimedOut,    After::kUsable},
    {&kDelayed,      Op::kSetter,     kDriverError, kTimedOut,    After::kUsable},
    {&kDripped,      Op::kSetter,     VI_SUCCESS,   "",           After::kUsable},
    {&kGarbage,      Op::kSetter,     kDriverError, kUndecodable, After::kClosable},
    {&kWrongTag,     Op::kSetter,     kDriverError, kBadReply,    After::kUsable},
    {&kWrongCode,    Op::kSetter,     kDriverError, kTimedOut,    After::kUsable},
    {&kForeignSlot,  Op::kSetter,     kDriverError, kTimedOut,    After::kUsable},
    {&kCutOff,       Op::kSetter,     kDriverError, kLost,        After::kClosable},
    {&kStopsReading, Op::kSetter,     kDriverError, kTimedOut,    After::kClosable},
    {&kNobody,       Op::kSetter,     kDriverError, kLost,        After::kClosable},

    {&kDropped,      Op::kGetter,     kDriverError, kTimedOut,    After::kUsable},
    {&kDelayed,      Op::kGetter,     kDriverError, kTimedOut,    After::kUsable},
    {&kDripped,      Op::kGetter,     VI_SUCCESS,   "",           After::kUsable},
    {&kGarbage,      Op::kGetter,     kDriverError, kUndecodable, After::kClosable},
    {&kWrongTag,     Op::kGetter,     kDriverError, kBadReply,    After::kUsable},
    {&kWrongCode,    Op::kGetter,     kDriverError, kTimedOut,    After::kUsable},
    {&kForeignSlot,  Op::kGetter,     kDriverError, kTimedOut,    After::kUsable},
    {&kCutOff,       Op::kGetter,     kDriverError, kLost,        After::kClosable},
    {&kStopsReading, Op::kGetter,     kDriverError, kTimedOut,    After::kClosable},
    {&kNobody,       Op::kGetter,     kDriverError, kLost,        After::kClosable},

    // Close frees the session whatever the card answers: it succeeds.
    {&kDropped,      Op::kClose,      VI_SUCCESS,   "",           After::kReopens},
    {&kDelayed,      Op::kClose,      VI_SUCCESS,   "",           After::kReopens},
    {&kDripped,      Op::kClose,      VI_SUCCESS,   "",           After::kReopens},
    {&kGarbage,      Op::kClose,      VI_SUCCESS,   "",           After::kReopens},
    {&kWrongTag,     Op::kClose,      VI_SUCCESS,   "",           After::kReopens},
    {&kWrongCode,    Op::kClose,      VI_SUCCESS,   "",           After::kReopens},
    {&kForeignSlot,  Op::kClose,      VI_SUCCESS,   "",           After::kReopens},
    {&kCutOff,       Op::kClose,      VI_SUCCESS,   "",           After::kReopens},
    {&kStopsReading, Op::kClose,      VI_SUCCESS,   "",           After::kReopens},
    {&kNobody,       Op::kClose,      VI_SUCCESS,   "",           After::kGone},
};
// clang-format on

std::string Hex(ViStatus status) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(status));
  return text;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string ErrorText(ViSession vi) {
  ViStatus code = 0;
  char text[1024] = "";
  QORBRTDSimulator_GetError(vi, &code, sizeof text, text);
  return text;
}

// One row, run on a thread of its own. Nothing here uses the test framework's checks,
// which belong to the main thread: what went wrong is collected as text.
class RowRun {
 public:
  explicit RowRun(const Row& row) : row_(row) {}

  // A clean session on a mainframe of the row's own, so that what the first call on a
  // thread sets up is in place before the handles are counted.
  void Clean() {
    StartMainframe();
    const ViSession vi = Open();
    initWork_ = lastTook_;
    if (vi != VI_NULL) {
      Expect(Set(vi) == VI_SUCCESS, "clean setter failed");
      Expect(QORBRTDSimulator_close(vi) == VI_SUCCESS, "clean close failed");
    }
    mainframe_.reset();
  }

  void Faulted() {
    StartMainframe();
    ViSession vi = VI_NULL;
    if (row_.op != Op::kInitialize) {
      vi = Open();
      if (vi == VI_NULL || Set(vi) != VI_SUCCESS) return Problem("no session to fault");
    }
    Inject();
    const Clock::duration extra = row_.op == Op::kInitialize ? initWork_ : Clock::duration::zero();
    const ViStatus status = Timed(kOpNames[static_cast<int>(row_.op)], [&] { return Call(&vi); }, extra);
    faultedStatus_ = status;
    faultedSeconds_ = Seconds(lastTook_);
    CheckOutcome(vi, status);
    CheckAfter(vi);
    mainframe_.reset();
  }

  const Row& Spec() const { return row_; }
  const std::vector<std::string>& Problems() const { return problems_; }
  ViStatus FaultedStatus() const { return faultedStatus_; }
  double FaultedSeconds() const { return faultedSeconds_; }

 private:
  void StartMainframe() {
    mainframe_ = emu::CardEmulator::OnRandomLoopback();
    address_ = mainframe_->Address();
    card_ = std::make_shared<emu::RtdCardModel>();
    mainframe_->Insert(kCardSlot, card_);
  }

  ViStatus Init(ViSession* vi) {
    const std::string resource = "TCPIP0::" + address_ + "::INSTR";
    return QORBRTDSimulator_InitWithOptions(const_cast<char*>(resource.c_str()), VI_FALSE, VI_FALSE, kOptions, vi);
  }
  ViSession Open() {
    ViSession vi = VI_NULL;
    const ViStatus status = Timed("Initialize", [&] { return Init(&vi); });
    Expect(status == VI_SUCCESS, "a clean Initialize gave " + Hex(status) + " " + ErrorText(VI_NULL));
    return vi;
  }
  static ViStatus Set(ViSession vi) {
    return QORBRTDSimulator_SetAttributeViReal64(vi, "CH1", QORBRTDSIMULATOR_ATTR_OUTPUT, kOutput);
  }

  void Inject() {
    const Injection& i = *row_.injection;
    if (i.nobodyListening) {
      mainframe_.reset();
      return;
    }
    static const std::uint32_t kOpcodes[] = {kChannelCount, kPutOutput, kGetOutput, kModuleClose};
    emu::FaultRule rule;
    rule.fault = i.fault;
    rule.opcode = kOpcodes[static_cast<int>(row_.op)];
    rule.slot = kCardSlot;
    rule.delay = i.delay;
    rule.bytes = i.bytes;
    mainframe_->AddFault(rule);
  }

  ViStatus Call(ViSession* vi) {
    switch (row_.op) {
      case Op::kInitialize: return Init(vi);
      case Op::kSetter: return Set(*vi);
      case Op::kGetter: return QORBRTDSimulator_GetAttributeViReal64(*vi, "CH1", QORBRTDSIMULATOR_ATTR_OUTPUT, &read_);
      case Op::kClose: return QORBRTDSimulator_close(*vi);
    }
    return VI_ERROR;
  }

  void CheckOutcome(ViSession vi, ViStatus status) {
    const bool initFailed = row_.op == Op::kInitialize && status != VI_SUCCESS;
    const std::string text = ErrorText(initFailed ? VI_NULL : vi);
    Expect(status == row_.status, "status " + Hex(status) + " (\"" + text + "\"), expected " + Hex(row_.status));
    if (row_.text[0] != '\0') {
      Expect(text.find(row_.text) != std::string::npos, "error text \"" + text + "\", expected \"" + row_.text + "\"");
    }
    if (initFailed) Expect(vi == VI_NULL, "a failed Initialize left a handle");
    if (row_.op == Op::kGetter && status == VI_SUCCESS) Expect(read_ == kOutput, "the getter read a wrong value");
  }

  void CheckAfter(ViSession vi) {
    switch (row_.after) {
      case After::kUsable:
        Expect(CleanGetter(vi) == VI_SUCCESS, "the clean getter failed afterwards: " + ErrorText(vi));
        return CloseAndCheckGone(vi);
      case After::kClosable:
        Expect(CleanGetter(vi) != VI_SUCCESS, "a getter on a connection given up succeeded");
        return CloseAndCheckGone(vi);
      case After::kReopens:
        CheckGone(vi);
        CheckConnectionsClosed();
        vi = Open();
        if (vi == VI_NULL) return;
        Expect(CleanGetter(vi) == VI_SUCCESS, "the clean getter failed on a new session: " + ErrorText(vi));
        return CloseAndCheckGone(vi);
      case After::kGone:
        return CheckGone(vi);
    }
  }

  // The card's sensor type of CH1: an exchange other than the faulted ones, checked
  // against what the card holds.
  ViStatus CleanGetter(ViSession vi) {
    ViInt32 type = -1;
    const ViStatus status = Timed("clean getter", [&] {
      return QORBRTDSimulator_GetAttributeViInt32(vi, "CH1", QORBRTDSIMULATOR_ATTR_RTD_TYPE, &type);
    });
    if (status == VI_SUCCESS) Expect(type == card_->Channel(1).rtdType, "the clean getter read a wrong value");
    return status;
  }

  void CloseAndCheckGone(ViSession vi) {
    const ViStatus status = Timed("close", [&] { return QORBRTDSimulator_close(vi); });
    Expect(status == VI_SUCCESS, "close afterwards gave " + Hex(status) + " " + ErrorText(vi));
    CheckGone(vi);
    CheckConnectionsClosed();
  }

  // No session is left, so the driver has closed every connection to the mainframe
  // (a mainframe that stopped reading cannot tell, and one that is gone has none).
  void CheckConnectionsClosed() {
    if (!mainframe_ || row_.injection->fault == emu::Fault::kStopReading) return;
    const Clock::time_point deadline = Clock::now() + kConnectionGrace;
    while (mainframe_->OpenConnections() > 0 && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
    Expect(mainframe_->OpenConnections() == 0, "a connection stayed open after its session ended");
  }

  void CheckGone(ViSession vi) {
    if (vi == VI_NULL) return;
    ViInt32 count = 0;
    const ViStatus status = QORBRTDSimulator_GetAttributeViInt32(vi, "", QORBRTDSIMULATOR_ATTR_CHANNEL_COUNT, &count);
    Expect(status == kInvalidSession, "the closed handle still answers: " + Hex(status));
  }

  // A call that must end within the bound, plus `extra` for its own work.
  template <typename Call>
  ViStatus Timed(const std::string& what, Call call, Clock::duration extra = Clock::duration::zero()) {
    const Clock::time_point start = Clock::now();
    const ViStatus status = call();
    lastTook_ = Clock::now() - start;
    Expect(lastTook_ <= kBound + extra, what + " took " + std::to_string(Seconds(lastTook_)) + " s");
    return status;
  }

  void Expect(bool ok, const std::string& what) {
    if (!ok) Problem(what);
  }
  void Problem(const std::string& what) { problems_.push_back(what); }

  const Row& row_;
  std::unique_ptr<emu::CardEmulator> mainframe_;
  std::shared_ptr<emu::RtdCardModel> card_;
  std::string address_;
  ViReal64 read_ = -1;
  ViStatus faultedStatus_ = VI_ERROR;
  double faultedSeconds_ = -1;
  Clock::duration lastTook_{};
  Clock::duration initWork_{};
  std::vector<std::string> problems_;
};

// The process's open handles by kind, from the system's list of handles (Wine does not
// count them for GetProcessHandleCount; asking for each handle value in turn cost a
// server call a value, 65,536 of them, 3 to 6 s a census under Wine).
using HandleCensus = std::map<std::wstring, int>;
constexpr auto kObjectNameInformation = static_cast<OBJECT_INFORMATION_CLASS>(1);
constexpr auto kSystemExtendedHandleInformation = static_cast<SYSTEM_INFORMATION_CLASS>(64);
constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004);
// The system's entry for one handle (handle values as wide as a pointer).
struct SystemHandleEntry {
  PVOID object;
  ULONG_PTR processId;
  ULONG_PTR handleValue;
  ULONG grantedAccess;
  USHORT creatorBackTraceIndex;
  USHORT objectTypeIndex;
  ULONG handleAttributes;
  ULONG reserved;
};
struct SystemHandleList {
  ULONG_PTR count;
  ULONG_PTR reserved;
  SystemHandleEntry entries[1];
};
// This process's handle values; none where the system does not list them.
std::vector<HANDLE> OwnHandles() {
  std::vector<unsigned char> buffer(1 << 16);
  NTSTATUS status;
  ULONG length = 0;
  while ((status = NtQuerySystemInformation(kSystemExtendedHandleInformation, buffer.data(),
                                            static_cast<ULONG>(buffer.size()), &length)) == kInfoLengthMismatch) {
    buffer.resize(std::max<std::size_t>(buffer.size() * 2, length + 4096));
  }
  std::vector<HANDLE> own;
  if (status != 0) return own;
  const auto* list = reinterpret_cast<const SystemHandleList*>(buffer.data());
  const ULONG_PTR self = GetCurrentProcessId();
  for (ULONG_PTR i = 0; i < list->count; ++i) {
    if (list->entries[i].processId == self) own.push_back(reinterpret_cast<HANDLE>(list->entries[i].handleValue));
  }
  return own;
}
HandleCensus CountHandles() {
  HandleCensus census;
  for (const HANDLE handle : OwnHandles()) {
    alignas(8) unsigned char type[1024];
    ULONG length = 0;
    const auto* name = reinterpret_cast<const UNICODE_STRING*>(type);
    if (NtQueryObject(handle, ObjectTypeInformation, type, sizeof type, &length) == 0) {
      std::wstring kind(name->Buffer, name->Length / sizeof(wchar_t));
      alignas(8) unsigned char object[2048];
      const auto* objectName = reinterpret_cast<const UNICODE_STRING*>(object);
      // Files by name (sockets are files of the socket device).
      if (kind == L"File" && NtQueryObject(handle, kObjectNameInformation, object, sizeof object, &length) == 0 &&
          objectName->Buffer != nullptr) {
        kind += L" " + std::wstring(objectName->Buffer, objectName->Length / sizeof(wchar_t));
      }
      ++census[kind];
    } else {
      ++census[L"(unknown)"];
    }
  }
  return census;
}
int Total(const HandleCensus& census) {
  int total = 0;
  for (const auto& kind : census) total += kind.second;
  return total;
}
// Kinds Wine adds to by itself: a registry key kept open by every failed look-up of a
// ProgID (each error report asks for the driver's, which is not registered here), and
// worker threads with their events and semaphores as the number of calls waiting at
// once grows. The driver makes no
// thread and opens registry keys only to read and close them; its sockets are files.
bool GrownBySystem(const std::wstring& kind) {
  return kind == L"Key" || kind == L"Thread" || kind == L"Event" || kind == L"Semaphore";
}
int Grown(const HandleCensus& before, const HandleCensus& after, const std::wstring& kind) {
  const auto was = before.find(kind);
  return after.at(kind) - (was == before.end() ? 0 : was->second);
}
// "kind count" for each kind that grew (only the driver's own kinds, or all).
std::string Growth(const HandleCensus& before, const HandleCensus& after, bool ownKindsOnly) {
  std::string text;
  for (const auto& kind : after) {
    if (ownKindsOnly && GrownBySystem(kind.first)) continue;
    const int grew = Grown(before, after, kind.first);
    if (grew != 0) text += " " + std::string(kind.first.begin(), kind.first.end()) + " " + std::to_string(grew);
  }
  return text;
}
int OwnGrowth(const HandleCensus& before, const HandleCensus& after) {
  int total = 0;
  for (const auto& kind : after) {
    if (!GrownBySystem(kind.first)) total += std::max(0, Grown(before, after, kind.first));
  }
  return total;
}

// The driver class from the DLL's own class object, registered for this process.
class DriverClassForProcess {
 public:
  DriverClassForProcess() {
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    module_ = GetModuleHandleW(L"QORBRTDSimulator.dll");
    auto get = reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
    IClassFactory* factory = nullptr;
    if (get == nullptr || FAILED(get(CLSID_QORBRTDSimulator, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) {
      return;
    }
    result_ = CoRegisterClassObject(CLSID_QORBRTDSimulator, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
    factory->Release();
  }
  ~DriverClassForProcess() { Revoke(); }
  HRESULT Result() const { return result_; }
  void Revoke() {
    if (cookie_ != 0) CoRevokeClassObject(cookie_);
    cookie_ = 0;
  }
  // S_OK once no driver object and no class object of the DLL is alive.
  HRESULT CanUnloadNow() const {
    using CanUnload = HRESULT(STDAPICALLTYPE*)();
    auto can = reinterpret_cast<CanUnload>(reinterpret_cast<void*>(GetProcAddress(module_, "DllCanUnloadNow")));
    return can ? can() : E_FAIL;
  }

 private:
  HMODULE module_ = nullptr;
  HRESULT result_ = E_FAIL;
  DWORD cookie_ = 0;
};

class FaultMatrix : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }
  void TearDown() override { CoUninitialize(); }
};

void Report(const std::vector<std::unique_ptr<RowRun>>& runs) {
  for (const auto& run : runs) {
    const Row& row = run->Spec();
    std::printf("%-26s %-10s -> %s in %5.2f s, then %s\n", row.injection->name, kOpNames[static_cast<int>(row.op)],
                Hex(run->FaultedStatus()).c_str(), run->FaultedSeconds(), kAfterNames[static_cast<int>(row.after)]);
    for (const std::string& problem : run->Problems()) {
      ADD_FAILURE() << row.injection->name << " on " << kOpNames[static_cast<int>(row.op)] << ": " << problem;
    }
  }
}

TEST_F(FaultMatrix, EveryFaultOnEveryOperation) {
  DriverClassForProcess driverClass;
  ASSERT_EQ(driverClass.Result(), S_OK);
  AbsentClass noConfigurationServer(kConfigurationServer);
  ASSERT_EQ(noConfigurationServer.Result(), S_OK);
  std::vector<std::unique_ptr<RowRun>> runs;
  for (const Row& row : kRows) runs.push_back(std::make_unique<RowRun>(row));

  // Each thread makes a clean session first; the handles are counted once all have,
  // and again once every row is done, before the threads end.
  RowThreads threads(runs.size());
  HandleCensus before;
  HandleCensus after;
  threads.Run([&](std::size_t i) { runs[i]->Clean(); }, [&] { before = CountHandles(); },
              [&](std::size_t i) { runs[i]->Faulted(); }, [&] { after = CountHandles(); });

  Report(runs);
  std::printf("process handles: %d before the rows, %d after them:%s\n", Total(before), Total(after),
              Growth(before, after, false).c_str());
  ASSERT_GT(Total(before), 0) << "the process's handles cannot be counted here";
  // Two at most: once in several runs, under the load of the whole test suite, one more
  // file handle was open after the rows (not found again since; the growth message names
  // the files). A handle lost on every row of one fault would be four.
  EXPECT_LE(OwnGrowth(before, after), 2) << "handles left behind by the rows:" << Growth(before, after, true);
  driverClass.Revoke();
  EXPECT_EQ(driverClass.CanUnloadNow(), S_OK) << "a driver object outlived its session";
}

}  // namespace
