/*
 * Runs one driver session per cycle against an emulated card that lives in this process for the
 * whole run. Open makes and initialises the root, Operate picks a call from a fixed table by the
 * running index, ProbeOpenSession counts connections while the session is up, and Close deletes
 * the root again. Probe then reads the process. A QORBException becomes a false return with its
 * reason; other exceptions pass through to the caller.
 */
#include "tests/soak/impl_soak_target.h"


#include <functional>

#include "access/qorb_exception.h"
#include "instrument/imp_rtd_simulator.h"
#include "instrument/lib_inherent_capability_identity.h"
#include "instrument/lib_inherent_capability_utility.h"
#include "instrument/lib_rtd_simulator_calibration.h"
#include "instrument/lib_rtd_simulator_channel.h"
#include "instrument/lib_rtd_simulator_channels.h"
#include "instrument/lib_rtd_simulator_platform.h"
#include "instrument/lib_rtd_simulator_preset.h"
#include "instrument/lib_rtd_simulator_ramp.h"
#include "instrument/lib_rtd_simulator_trigger.h"
#include "tests/emulator/card_emulator.h"
#include "tests/emulator/rtd_card_model.h"
#include "tests/soak/linux_probe.h"

// The sanitizer allocator's count of bytes handed out and not yet freed; weak, so a
// build without it reads "not measured".
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));
// LeakSanitizer's check at the end, weak for the same reason: the optimised build of the
// benchmarks, which has no sanitizer, still links the soak and only skips that check.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace soak {
namespace {

// Open repeats this slot as text in slots=(1), so the two must change together.
constexpr std::uint8_t kCardSlot = 1;

struct Operation {
  const char* name;
  bool fails;  // the layer must throw (the error path is soaked as well)
  std::function<void(LibRTDSimulator&, std::int64_t)> call;
};

// Spreads the calls over CH1 to CH8 by index: 7 gives CH8 and 8 comes back to CH1.
LibRTDSimulatorChannel& Channel(LibRTDSimulator& r, std::int64_t i) {
  return *r.channels->Item.Get("CH" + std::to_string(1 + i % 8));
}

// Built at the first operation and kept until exit, so it costs memory once and not per call. With
// 20 rows, index 25 runs row 5, coefficients, on CH2; adding or removing a row changes which
// channels each call meets.
const std::vector<Operation>& Operations() {
  static const std::vector<Operation> table = {
      {"put output", false, [](LibRTDSimulator& r, std::int64_t i) { Channel(r, i).put_Output(100.0 + i % 50); }},
      {"get output", false, [](LibRTDSimulator& r, std::int64_t i) { double v; Channel(r, i).get_Output(&v); }},
      {"put enabled", false, [](LibRTDSimulator& r, std::int64_t i) { Channel(r, i).put_Enabled(i % 2 == 0); }},
      {"get enabled", false, [](LibRTDSimulator& r, std::int64_t i) { bool v; Channel(r, i).get_Enabled(&v); }},
      {"configure temperature", false,
       [](LibRTDSimulator& r, std::int64_t i) { Channel(r, i).ConfigureTemperature(1000 + i % 9, 1000 + i % 3); }},
      {"coefficients", false,
       [](LibRTDSimulator& r, std::int64_t i) { std::vector<double> c; Channel(r, i).GetCoefficients(&c); }},
      {"measured resistance", false,
       [](LibRTDSimulator& r, std::int64_t i) { double v; Channel(r, i).get_MeasuredResistance(&v); }},
      {"ramp", false, [](LibRTDSimulator& r, std::int64_t i) { Channel(r, i).ramp->Configure(200.0, 1.5, 150.0); }},
      {"preset points", false,
       [](LibRTDSimulator& r, std::int64_t i) { Channel(r, i).preset->PutPresetPoints({100.0, 110.0, 120.0}); }},
      {"read preset points", false,
       [](LibRTDSimulator& r, std::int64_t i) { std::vector<double> p; Channel(r, i).preset->GetPresetPoints(&p); }},
      {"too few preset points", true,
       [](LibRTDSimulator& r, std::int64_t i) { Channel(r, i).preset->PutPresetPoints({100.0}); }},
      {"mode", false, [](LibRTDSimulator& r, std::int64_t) { r.put_Mode(1002); }},
      {"read mode", false, [](LibRTDSimulator& r, std::int64_t) { std::int32_t v; r.get_Mode(&v); }},
      {"trigger reference", false,
       [](LibRTDSimulator& r, std::int64_t) { r.trigger->put_TriggerOutputReferenceChannel("CH2"); }},
      {"trigger input", false, [](LibRTDSimulator& r, std::int64_t i) { r.trigger->put_TriggerInput(1000 + i % 10); }},
      {"serial number", false, [](LibRTDSimulator& r, std::int64_t) { std::string s; r.platform->get_SerialNumber(&s); }},
      {"model", false,
       [](LibRTDSimulator& r, std::int64_t) { std::string s; r.identity->get_InstrumentModel(&s); }},
      {"calibration read", false,
       [](LibRTDSimulator& r, std::int64_t) { double v; r.calibration->Read("CH1", 1000, &v); }},
      {"error query", false,
       [](LibRTDSimulator& r, std::int64_t) { std::int32_t c; std::string m; r.utility->ErrorQuery(&c, &m); }},
      {"unknown channel", true, [](LibRTDSimulator& r, std::int64_t) { r.channels->Item.Get("CH99"); }},
  };
  return table;
}

}  // namespace

// The card is in its slot before any Open. One emulator serves the whole run, so what it holds is
// part of each heap sample.
ImplSoakTarget::ImplSoakTarget() {
  mainframe_ = emu::CardEmulator::OnRandomLoopback();
  mainframe_->Insert(kCardSlot, std::make_shared<emu::RtdCardModel>());
  address_ = mainframe_->Address();
}

// Defaulted here because the header only forward-declares the emulator and the root, and
// unique_ptr needs the complete types to delete them. Members go in reverse order, the root before
// the emulator.
ImplSoakTarget::~ImplSoakTarget() = default;

// The row order is a contract with Probe, which returns bare numbers. The heap may stand 4096
// bytes above its baseline and pass; 4097 is a leak.
std::vector<Figure> ImplSoakTarget::Figures() const {
  return {
      {"heap bytes in use", "bytes", Rule::kFlat, 4 * 1024},
      {"resident KiB", "KiB", Rule::kShown, 0},
      {"descriptors", "descriptors", Rule::kFlat, 2},
      {"sockets", "sockets", Rule::kFlat, 2},
      {"connections after close", "connections", Rule::kCap, 0},
      {"connections in session", "connections", Rule::kShown, 0},
  };
}

bool ImplSoakTarget::Open(std::string* why) {
  try {
    root_.reset(CreateImpRTDSimulator());
    root_->Initialize("TCPIP0::" + address_ + "::INSTR", false, false, "DriverSetup=slots=(1)");
    // As the COM layer does at Initialize: the channel list is made at once, so the
    // trigger and calibration objects find the channels they name.
    std::int32_t count = 0;
    root_->channels->get_Count(&count);
    return true;
  } catch (const QORBException& failure) {
    *why = failure.message;
  }
  // Reached only after a failure: the half-opened root is deleted, leaving root_ null.
  root_.reset();
  return false;
}

// Needs a session from a successful Open. Index 30 lands on row 10, too few preset points, which
// passes only if it throws, while index 31 lands on mode, which must not throw.
bool ImplSoakTarget::Operate(std::int64_t index, std::string* why) {
  const auto& table = Operations();
  const Operation& op = table[static_cast<std::size_t>(index % static_cast<std::int64_t>(table.size()))];
  bool threw = false;
  try {
    op.call(*root_, index);
  } catch (const QORBException& failure) {
    threw = true;
    if (!op.fails) *why = std::string(op.name) + ": " + failure.message;
  }
  if (threw == op.fails) return true;
  if (!threw) *why = std::string(op.name) + ": succeeded where it must fail";
  return false;
}

// Must run before Close, since the count is kept for the Probe that follows it. The cycle 0 sample
// has had no session yet and shows n/a.
void ImplSoakTarget::ProbeOpenSession() { connectionsInSession_ = OpenConnectionsTo(address_, emu::kMainframePort); }

// Deletes the root even when its Close threw, so the next cycle starts from a new one. The request
// log is emptied on both paths, as it shares this heap and would show up as growth.
bool ImplSoakTarget::Close(std::string* why) {
  bool closed = true;
  try {
    root_->Close();
  } catch (const QORBException& failure) {
    *why = failure.message;
    closed = false;
  }
  root_.reset();
  // The emulator records every request; nothing here reads them.
  mainframe_->ClearRequests();
  return closed;
}

std::vector<std::int64_t> ImplSoakTarget::Probe() {
  // A weak symbol that was not linked has a null address, hence the test before the call.
  std::int64_t heap = __sanitizer_get_current_allocated_bytes != nullptr
                          ? static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes())
                          : kNotMeasured;
  return {heap,          ResidentKiB(), OpenDescriptors(), OpenSockets(), OpenConnectionsTo(address_, emu::kMainframePort),
          connectionsInSession_};
}

// Root and emulator go first, so that the check runs with nothing of theirs still in use. Without
// LeakSanitizer the method ends there and adds no leak.
void ImplSoakTarget::Finish(SoakRecord& record) {
  root_.reset();
  mainframe_.reset();
  if (__lsan_do_recoverable_leak_check == nullptr) return;
  if (__lsan_do_recoverable_leak_check() != 0) record.AddLeak("LeakSanitizer found memory no one can reach (report above)");
}

}  // namespace soak
