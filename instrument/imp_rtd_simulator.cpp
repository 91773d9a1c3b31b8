/*
 * Runs one driver session for a single card: it builds the capability objects, finds the card,
 * sizes the settings cache and handles the card-wide settings. MakeMembers creates the shared
 * state first and hands it to each capability, and DeleteMembers undoes this with the state last.
 * InitializeInstrument records the card's slot before it resets options or reads the channel
 * count, and CloseInstrument disconnects and empties the channel records. The property methods
 * open a CardOperation and pass it an opcode together with the state member that caches the value.
 */
#include "instrument/imp_rtd_simulator.h"

#include <new>

#include "access/error_queue.h"
#include "access/error_table.h"
#include "access/library_session.h"
#include "access/qorb_exception.h"
#include "access/session_options.h"
#include "access/slot_connection_manager.h"
#include "access/stack_errors.h"
#include "access/status_codes.h"
#include "instrument/card_operation.h"
#include "instrument/imp_rtd_simulator_calibration.h"
#include "instrument/imp_rtd_simulator_channels.h"
#include "instrument/imp_rtd_simulator_inherent_capability_identity.h"
#include "instrument/imp_rtd_simulator_inherent_capability_utility.h"
#include "instrument/imp_rtd_simulator_inherent_driver_operation.h"
#include "instrument/imp_rtd_simulator_platform.h"
#include "instrument/imp_rtd_simulator_trigger.h"

namespace {

// The card's operation codes for its card-wide settings.
enum RootOpcode : std::int32_t {
  kOpChannelCount = 0x000B0001,
  kOpBackplaneFailsafe = 0x000B0020,
  kOpPutMode = 0x000B010D,
  kOpGetMode = 0x000B010E,
  kOpInitiate = 0x000B0113,
  kOpAbort = 0x000B0114,
  kOpPutDelay = 0x000B0616,
  kOpGetDelay = 0x000B0617,
};

// The starting value in ReadChannelCount; it stands when an exchange succeeds without filling in a
// count.
constexpr std::int32_t kDefaultChannelCount = 8;
// More channels than any card of this kind can carry: a larger count (or a negative
// one) is a faulty reply, and it would size the cache and the channel collection.
constexpr std::int32_t kMaxChannelCount = 256;

}  // namespace

LibRTDSimulator* CreateImpRTDSimulator() { return new ImpRTDSimulator(); }

ImpRTDSimulator::ImpRTDSimulator(LibrarySession* sessionIn) : ImpInherent(sessionIn) {
  try {
    MakeMembers();
  } catch (...) {
    // Whatever a member's constructor throws leaves here as the out-of-memory exception. The
    // destructor does not run for a half-built object, but the unique_ptr members free what was
    // made, with the state last because it is declared first.
    throw QORBException(kIviOutOfMemory, LookupErrorMessage(kIviOutOfMemory));
  }
  Initialized = ReadOnlyProperty<LibRTDSimulator, bool>(this, &LibRTDSimulator::get_Initialized);
  BackplaneFailsafe =
      ReadOnlyProperty<LibRTDSimulator, bool>(this, &LibRTDSimulator::get_BackplaneFailsafe);
  Mode = ReadWriteProperty<LibRTDSimulator, std::int32_t>(this, &LibRTDSimulator::get_Mode,
                                                          &LibRTDSimulator::put_Mode);
  // Possible only after MakeMembers, which creates the state. A new object thus starts out as not
  // connected.
  state->SetConnected(false);
}

void ImpRTDSimulator::MakeMembers() {
  // Must come first, since every capability below is constructed with a reference to this object.
  state = std::make_unique<ImpRTDSimulatorState>();
  // This class's own state member hides the base's pointer of the same name, so the base's needs
  // the qualified name. Without this line the base would not see the state made here.
  ImpInherent::state = state.get();
  LibrarySession& library = *ImpInherent::session;
  ownedDriverOperation = std::make_unique<ImpRTDSimulatorInherentDriverOperation>(library, *state);
  // The public pointer is a plain view of the owned object. Each pair of lines keeps the two in
  // step, and DeleteMembers has to clear both.
  driverOperation = ownedDriverOperation.get();
  ownedIdentity = std::make_unique<ImpRTDSimulatorInherentCapabilityIdentity>(library, *state);
  identity = ownedIdentity.get();
  ownedUtility = std::make_unique<ImpRTDSimulatorInherentCapabilityUtility>(library, *state);
  utility = ownedUtility.get();
  ownedPlatform = std::make_unique<ImpRTDSimulatorPlatform>(library, *state);
  platform = ownedPlatform.get();
  ownedTrigger = std::make_unique<ImpRTDSimulatorTrigger>(library, *state);
  trigger = ownedTrigger.get();
  ownedCalibration = std::make_unique<ImpRTDSimulatorCalibration>(library, *state);
  calibration = ownedCalibration.get();
  ownedChannels = std::make_unique<ImpRTDSimulatorChannels>(library, *state);
  channels = ownedChannels.get();
}

ImpRTDSimulator::~ImpRTDSimulator() {
  // Switched off before Close, so that errors met while closing are not asked to surface as
  // exceptions during destruction.
  ImpInherent::session->errorQueue->SetThrowFlags(false, false);
  try {
    // Closing belongs in this destructor: once the base destructors run, virtual calls no longer
    // reach this class's CloseInstrument. Should Close throw, DeleteMembers is skipped and the
    // unique_ptr members still release the objects.
    Close();
    DeleteMembers();
  } catch (...) {
    // Destruction goes on whatever closing the card reported.
  }
}

void ImpRTDSimulator::DeleteMembers() {
  // Each public pointer is cleared before its object goes, so it is not left pointing at freed
  // memory.
  utility = nullptr;
  ownedUtility.reset();
  identity = nullptr;
  ownedIdentity.reset();
  driverOperation = nullptr;
  ownedDriverOperation.reset();
  platform = nullptr;
  ownedPlatform.reset();
  trigger = nullptr;
  ownedTrigger.reset();
  calibration = nullptr;
  ownedCalibration.reset();
  channels = nullptr;
  ownedChannels.reset();
  // The state goes last because the capability objects were built with references to it; the
  // base's view is cleared before the object is freed.
  ImpInherent::state = nullptr;
  state.reset();
}

// LibRTDSimulator and ImpInherent are sibling bases, so a function in one does not override the
// virtual of the other. This forwarder joins them, as do those for Initialize and get_Initialized.
std::int32_t ImpRTDSimulator::Close() { return ImpInherent::Close(); }

std::int32_t ImpRTDSimulator::Initialize(const std::string& resourceName, bool idQuery, bool reset) {
  return ImpInherent::Initialize(resourceName, idQuery, reset);
}

std::int32_t ImpRTDSimulator::Initialize(const std::string& resourceName, bool idQuery, bool reset,
                                         const std::string& optionString) {
  return ImpInherent::Initialize(resourceName, idQuery, reset, optionString);
}

std::int32_t ImpRTDSimulator::get_Initialized(bool* value) { return ImpInherent::get_Initialized(value); }

std::int32_t ImpRTDSimulator::InitializeInstrument(bool reset) {
  SlotConnectionManager& slots = *ImpInherent::session->slotManager;
  ErrorQueue& errors = *ImpInherent::session->errorQueue;
  // Kept for the reset decision below: a negative status holds the reset back, while zero or a
  // positive one lets it go ahead.
  const std::int32_t openStatus = slots.OpenSlots(slots.FindSlotsOfType(state->GetModuleType()));

  const std::vector<std::int32_t> modules = slots.FindModuleSlots();
  // Exactly one module is accepted. Slots {3} give cardIndex 3, an empty list ends with
  // kLibModuleNotFound, and {3, 5} ends with kLibOneSlotOnly; in both refusals cardIndex stays
  // unchanged.
  if (modules.empty()) return errors.CheckStatus(kLibModuleNotFound);
  if (modules.size() > 1) return errors.CheckStatus(kLibOneSlotOnly);
  // Set before the reset and the channel count, which both work with this state.
  state->cardIndex = modules.front();

  // A failed open is not reported here; it only holds the reset back.
  if (openStatus >= 0 && reset) utility->Reset();
  return ReadChannelCount();
}

std::int32_t ImpRTDSimulator::ReadChannelCount() {
  // Carries the name of InitializeInstrument, its caller, so the count exchange is reported as
  // part of initialization.
  CardOperation op(*ImpInherent::session, *state, "ImpRTDSimulator::InitializeInstrument");
  std::int32_t count = kDefaultChannelCount;
  if (op.Exchange(kOpChannelCount, Body(""), Body("%4 %4", &count))) {
    // Both ends of the range are allowed: 0 and 256 pass, while -1 and 257 are refused and leave
    // the stored count and records as they were.
    if (count < 0 || count > kMaxChannelCount) {
      op.Fail(StackErrBadResponse);  // refused before it is stored or sizes anything
      return op.Finish();
    }
    // The count and the records are set together, so that the per-channel cache matches the number
    // the card reported.
    state->channelCount = count;
    state->CreateChannelRecords(count);
    return op.Status();
  }
  return op.Finish();
}

std::int32_t ImpRTDSimulator::CloseInstrument() {
  std::int32_t status = kSuccess;
  // A failed disconnect is turned into a warning and does not stop the cleanup, so options and
  // channel records are cleared either way.
  if (ImpInherent::session->slotManager->Disconnect() < 0) status = kLibWarnCloseError;
  ImpInherent::session->options->Reset();
  // ReadChannelCount creates the records again after its next successful exchange.
  state->channelRecords.clear();
  return status;
}

std::int32_t ImpRTDSimulator::get_BackplaneFailsafe(bool* value) {
  CardOperation op(*ImpInherent::session, *state, "ImpRTDSimulator::get_BackplaneFailsafe");
  op.Trace({});
  return op.Get(kOpBackplaneFailsafe, nullptr, value, InState(&ImpRTDSimulatorState::BackplaneFailsafe));
}

std::int32_t ImpRTDSimulator::put_Mode(std::int32_t mode) {
  CardOperation op(*ImpInherent::session, *state, "ImpRTDSimulator::put_Mode");
  op.Trace({op.Log().FormatInt("Value", mode)});
  // Names the same state member as get_Mode, so writing and reading share one cached value; naming
  // different members would let them drift apart. The mode is passed on as given, without a range
  // check here.
  return op.Put(kOpPutMode, nullptr, mode, InState(&ImpRTDSimulatorState::Mode));
}

std::int32_t ImpRTDSimulator::get_Mode(std::int32_t* mode) {
  CardOperation op(*ImpInherent::session, *state, "ImpRTDSimulator::get_Mode");
  op.Trace({});
  return op.Get(kOpGetMode, nullptr, mode, InState(&ImpRTDSimulatorState::Mode));
}

std::int32_t ImpRTDSimulator::put_Delay(std::int32_t delay) {
  CardOperation op(*ImpInherent::session, *state, "ImpRTDSimulator::put_Delay");
  op.Trace({op.Log().FormatInt("Value", delay)});
  // Paired with get_Delay through the Delay member in the same way as the two mode methods.
  return op.Put(kOpPutDelay, nullptr, delay, InState(&ImpRTDSimulatorState::Delay));
}

std::int32_t ImpRTDSimulator::get_Delay(std::int32_t* delay) {
  CardOperation op(*ImpInherent::session, *state, "ImpRTDSimulator::get_Delay");
  op.Trace({});
  return op.Get(kOpGetDelay, nullptr, delay, InState(&ImpRTDSimulatorState::Delay));
}

std::int32_t ImpRTDSimulator::Initiate() {
  CardOperation op(*ImpInherent::session, *state, "ImpRTDSimulator::Initiate");
  op.Trace({});
  // An action carries no value, so unlike Put and Get it names no state member to cache; Abort
  // works the same way with its own opcode.
  return op.Act(kOpInitiate, nullptr);
}

std::int32_t ImpRTDSimulator::Abort() {
  CardOperation op(*ImpInherent::session, *state, "ImpRTDSimulator::Abort");
  op.Trace({});
  return op.Act(kOpAbort, nullptr);
}
