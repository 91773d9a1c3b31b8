/*
 * Drives the driver's exported C functions through sessions on a separate emulator process and
 * measures what this process holds. The constructor registers two class objects and starts the
 * emulator, so both are there before the first session. Open keeps the session in vi_, Operate
 * picks a call from a fixed table by index, and Close gives the session up. ProbeOpenSession
 * stores a connection count taken in the session, which Probe later returns beside the values it
 * measures itself. COM must be initialised on the calling thread before construction and stay so
 * until destruction.
 */
#include "tests/soak/capi_soak_target.h"

#include <functional>
#include <stdexcept>

#include "tests/soak/windows_probe.h"

namespace soak {
namespace {

// Used only for counting connections to the emulator; the resource string in Open names no port.
constexpr std::uint16_t kCardPort = 7117;
// Slot 1 is also the slot the emulator process is started with (--slot 1), so the two must change
// together.
constexpr const char* kOptions = "DriverSetup=slots=(1)";

// One row of the table. call gets the session and the running index, which varies channels and
// values, and returns the raw status; below zero means refused.
struct Operation {
  const char* name;
  bool fails;  // the driver must refuse it (the error path is soaked as well)
  std::function<ViStatus(ViSession, std::int64_t)> call;
};

// Cycles through CH1 to CH8: 0 gives CH1, 7 gives CH8, 8 gives CH1 again.
std::string ChannelOf(std::int64_t i) { return "CH" + std::to_string(1 + i % 8); }

// Built once, on the first call, so later lookups do not allocate the table again and disturb the
// heap figure. The 23 rows share no factor with the 8 channels, so a row that uses ChannelOf
// changes channel every round: row 0 gets CH1 at index 0, CH8 at 23 and CH7 at 46. A row count
// divisible by 8 would tie such a row to one channel.
const std::vector<Operation>& Operations() {
  static const std::vector<Operation> table = {
      {"set output", false,
       [](ViSession vi, std::int64_t i) {
         // Values stay within 100.0 to 149.0: index 23 writes 123.0, index 69 writes 119.0.
         return QORBRTDSimulator_SetAttributeViReal64(vi, ChannelOf(i).c_str(), QORBRTDSIMULATOR_ATTR_OUTPUT,
                                                      100.0 + static_cast<double>(i % 50));
       }},
      {"get output", false,
       [](ViSession vi, std::int64_t i) {
         ViReal64 v;
         return QORBRTDSimulator_GetAttributeViReal64(vi, ChannelOf(i).c_str(), QORBRTDSIMULATOR_ATTR_OUTPUT, &v);
       }},
      {"set enabled on a range", false,
       [](ViSession vi, std::int64_t i) {
         // With an odd number of rows the parity of i flips each round: index 2 writes VI_FALSE,
         // index 25 VI_TRUE.
         return QORBRTDSimulator_SetAttributeViBoolean(vi, "CH1-CH4", QORBRTDSIMULATOR_ATTR_ENABLED,
                                                       i % 2 ? VI_TRUE : VI_FALSE);
       }},
      {"get enabled", false,
       [](ViSession vi, std::int64_t i) {
         ViBoolean v;
         return QORBRTDSimulator_GetAttributeViBoolean(vi, ChannelOf(i).c_str(), QORBRTDSIMULATOR_ATTR_ENABLED, &v);
       }},
      {"configure temperature", false,
       [](ViSession vi, std::int64_t i) {
         // As 3 divides 9, the first value fixes the second and only nine pairs occur: index 4
         // passes 1004 and 1001.
         return QORBRTDSimulator_ConfigureTemperature(vi, ChannelOf(i).c_str(), static_cast<ViInt32>(1000 + i % 9),
                                                      static_cast<ViInt32>(1000 + i % 3));
       }},
      {"coefficients", false,
       [](ViSession vi, std::int64_t i) {
         ViReal64 c[3];
         ViInt32 n = 0;
         return QORBRTDSimulator_GetCoefficients(vi, ChannelOf(i).c_str(), 3, c, &n);
       }},
      {"ramp", false,
       [](ViSession vi, std::int64_t i) { return QORBRTDSimulator_Configure(vi, ChannelOf(i).c_str(), 200.0, 1.5, 150.0); }},
      {"preset points", false,
       [](ViSession vi, std::int64_t i) {
         const ViReal64 points[] = {100.0, 110.0, 120.0};
         return QORBRTDSimulator_PutPresetPoints(vi, ChannelOf(i).c_str(), 3, points);
       }},
      {"read preset points", false,
       [](ViSession vi, std::int64_t i) {
         // Does not read back what the row before just wrote: index 7 writes CH8, index 8 reads
         // CH1.
         ViReal64 points[10];
         ViInt32 n = 0;
         return QORBRTDSimulator_GetPresetPoints(vi, ChannelOf(i).c_str(), 10, points, &n);
       }},
      {"mode", false,
       [](ViSession vi, std::int64_t) {
         return QORBRTDSimulator_SetAttributeViInt32(vi, "", QORBRTDSIMULATOR_ATTR_MODE, QORBRTDSimulatorModeResistance);
       }},
      {"model", false,
       [](ViSession vi, std::int64_t) {
         ViChar text[256];
         return QORBRTDSimulator_GetAttributeViString(vi, "", IVI_ATTR_INSTRUMENT_MODEL, sizeof text, text);
       }},
      {"serial number", false,
       [](ViSession vi, std::int64_t) {
         ViChar text[256];
         return QORBRTDSimulator_GetAttributeViString(vi, "", QORBRTDSIMULATOR_ATTR_SERIAL_NUMBER, sizeof text, text);
       }},
      {"trigger reference", false,
       [](ViSession vi, std::int64_t) {
         return QORBRTDSimulator_SetAttributeViString(vi, "", QORBRTDSIMULATOR_ATTR_TRIGGER_OUTPUT_REFERENCE_CHANNEL,
                                                      "CH2");
       }},
      {"trigger input", false,
       [](ViSession vi, std::int64_t i) {
         return QORBRTDSimulator_SetAttributeViInt32(vi, "", QORBRTDSIMULATOR_ATTR_TRIGGER_INPUT,
                                                     static_cast<ViInt32>(1000 + i % 10));
       }},
      {"calibration read", false,
       [](ViSession vi, std::int64_t) {
         ViReal64 v;
         return QORBRTDSimulator_Read(vi, "CH1", QORBRTDSimulatorCalibrationConstantCurrentADCGain1x, &v);
       }},
      {"error query", false,
       [](ViSession vi, std::int64_t) {
         ViInt32 code;
         ViChar text[256];
         return QORBRTDSimulator_error_query(vi, &code, text);
       }},
      {"revision query", false,
       [](ViSession vi, std::int64_t) {
         ViChar driver[256], instrument[256];
         return QORBRTDSimulator_revision_query(vi, driver, instrument);
       }},
      {"lock and unlock", false,
       [](ViSession vi, std::int64_t) {
         ViBoolean held = VI_FALSE;
         ViStatus status = QORBRTDSimulator_LockSession(vi, &held);
         // A failed lock is returned as it is, with no unlock; otherwise the unlock's status
         // decides the row.
         return status < 0 ? status : QORBRTDSimulator_UnlockSession(vi, &held);
       }},
      {"a channel the card lacks", true,
       [](ViSession vi, std::int64_t) { return QORBRTDSimulator_ResetOverCurrent(vi, "CH99"); }},
      {"its error record", false,
       [](ViSession vi, std::int64_t) {
         // Placed straight after the refused CH99 call, so that there is an error to fetch. The
         // fetch itself must succeed.
         ViStatus code = 0;
         ViChar text[512];
         return QORBRTDSimulator_GetError(vi, &code, sizeof text, text);
       }},
      {"too few preset points", true,
       [](ViSession vi, std::int64_t i) {
         const ViReal64 point = 100.0;
         return QORBRTDSimulator_PutPresetPoints(vi, ChannelOf(i).c_str(), 1, &point);
       }},
      {"an attribute no one has", true,
       [](ViSession vi, std::int64_t) {
         ViInt32 v;
         return QORBRTDSimulator_GetAttributeViInt32(vi, "", IVI_SPECIFIC_ATTR_BASE + 999, &v);
       }},
      {"clear the error", false, [](ViSession vi, std::int64_t) { return QORBRTDSimulator_ClearError(vi); }},
  };
  return table;
}

// The IVI Configuration Server's class, served here by the stand-in beside this program.
const CLSID kClsidConfigServer = {0xEBC90D48, 0x10D2, 0x4E40, {0xAE, 0x35, 0xC9, 0x93, 0xE1, 0x27, 0xB8, 0x15}};

// Makes a DLL's class available to CoCreateInstance in this process; the cookie.
DWORD RegisterClassOf(const wchar_t* dll, const CLSID& clsid) {
  using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  // The module is not unloaded here, because the registered class object runs code inside it.
  HMODULE module = LoadLibraryW(dll);
  auto get = module == nullptr ? nullptr
                               : reinterpret_cast<GetClassObject>(
                                     reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
  IClassFactory* factory = nullptr;
  const std::string name(dll, dll + wcslen(dll));
  // A DLL that did not load and one without the export both leave get null, and the test stops
  // before calling it.
  if (get == nullptr || FAILED(get(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) {
    throw std::runtime_error(name + " gives no class object");
  }
  DWORD cookie = 0;
  // COM takes its own reference to the factory, so ours is released below whether or not this
  // worked. REGCLS_MULTIPLEUSE lets one registration serve repeated CoCreateInstance calls.
  HRESULT hr = CoRegisterClassObject(clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
  factory->Release();
  if (FAILED(hr)) throw std::runtime_error("cannot register the class object of " + name);
  return cookie;
}

}  // namespace

CapiSoakTarget::CapiSoakTarget(int emulatorSeconds) : connectionsInSession_(kNotMeasured) {
  classCookies_.push_back(RegisterClassOf(L"QORBRTDSimulator.dll", CLSID_QORBRTDSimulator));
  classCookies_.push_back(RegisterClassOf(L"IviConfigServerStandIn.dll", kClsidConfigServer));
  emulator_ = std::make_unique<EmulatorProcess>(emulatorSeconds);
}

CapiSoakTarget::~CapiSoakTarget() {
  // A session still open is closed first, while the class objects are registered and the emulator
  // runs: emulator_ is a member, destroyed only after this body.
  if (vi_ != VI_NULL) QORBRTDSimulator_close(vi_);
  for (DWORD cookie : classCookies_) CoRevokeClassObject(cookie);
}

// Listed in the order in which Probe returns its values; a figure added here needs its value at
// the same place there.
std::vector<Figure> CapiSoakTarget::Figures() const {
  return {
      {"heap bytes in use", "bytes", Rule::kFlat, 512},
      {"working set KiB", "KiB", Rule::kFlat, 4096},
      {"handles", "handles", Rule::kFlat, 4},
      {"Wine COM class keys", "handles", Rule::kShown, 0},
      // Wine's cache of the Unix descriptors behind handles swings by hundreds both ways
      // when the machine is busy, with the handle table flat; the driver's sockets and
      // files are judged through the handles and connections instead.
      {"unix descriptors", "descriptors", Rule::kShown, 0},
      {"connections after close", "connections", Rule::kCap, 0},
      {"connections in session", "connections", Rule::kShown, 0},
  };
}

std::string CapiSoakTarget::ErrorText() {
  ViStatus code = 0;
  ViChar text[512] = "";
  QORBRTDSimulator_GetError(vi_, &code, sizeof text, text);
  return text;
}

bool CapiSoakTarget::Open(std::string* why) {
  std::string resource = "TCPIP0::" + emulator_->Address() + "::INSTR";
  ViStatus status = QORBRTDSimulator_InitWithOptions(&resource[0], VI_TRUE, VI_FALSE, kOptions, &vi_);
  if (status >= 0) return true;
  // Cleared before ErrorText runs, so the error is asked for with VI_NULL and the destructor has
  // no session to close.
  vi_ = VI_NULL;
  *why = "status " + std::to_string(status) + ": " + ErrorText();
  return false;
}

bool CapiSoakTarget::Operate(std::int64_t index, std::string* why) {
  const auto& table = Operations();
  // index must not be negative, as a negative remainder would turn into a huge subscript. Index 41
  // gives row 18, the CH99 call.
  const Operation& op = table[static_cast<std::size_t>(index % static_cast<std::int64_t>(table.size()))];
  ViStatus status = op.call(vi_, index);
  // Passes when the outcome is the one the row expects. For the CH99 row a negative status passes,
  // while 0 is reported as a failure.
  if ((status < 0) == op.fails) return true;
  *why = std::string(op.name) + ": status " + std::to_string(status) + (status < 0 ? ": " + ErrorText() : "");
  return false;
}

void CapiSoakTarget::ProbeOpenSession() {
  // Has to run between Open and Close, or the count is not that of a session.
  connectionsInSession_ = OpenConnectionsTo(emulator_->Address(), kCardPort);
}

bool CapiSoakTarget::Close(std::string* why) {
  ViStatus status = QORBRTDSimulator_close(vi_);
  // Forgotten even when the close failed, so the destructor does not close the same handle again.
  vi_ = VI_NULL;
  if (status >= 0) return true;
  *why = "status " + std::to_string(status);
  return false;
}

std::vector<std::int64_t> CapiSoakTarget::Probe() {
  // One count feeds two figures, so both describe the same moment.
  const HandleCounts handles = CountHandles();
  return {HeapBytesInUse(),
          WorkingSetKiB(),
          handles.others,
          handles.classesWow64Keys,
          UnixDescriptors(),
          OpenConnectionsTo(emulator_->Address(), kCardPort),
          connectionsInSession_};
}

}  // namespace soak
