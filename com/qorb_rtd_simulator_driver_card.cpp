// Adaptors of the driver's own interfaces: the card-wide operations, the channel
// collection (the framework's node tree), the platform, trigger and calibration
// objects of the implementation layer.
#include "com/driver_adaptor.h"
#include "com/qorb_rtd_simulator_driver.h"
#include "instrument/lib_rtd_simulator.h"
#include "instrument/lib_rtd_simulator_calibration.h"
#include "instrument/lib_rtd_simulator_calibration_card.h"
#include "instrument/lib_rtd_simulator_platform.h"
#include "instrument/lib_rtd_simulator_trigger.h"

using namespace driver_adaptor;

namespace {

using Trigger = LibRTDSimulatorTrigger;
using Calibration = LibRTDSimulatorCalibration;
using Card = LibRTDSimulatorCalibrationCard;

// The repeated-capability name the channel collection's Name looks instance names up by.
constexpr const char* kChannelRepCapName = "Channel";

}  // namespace

// --- IQORBRTDSimulator ---------------------------------------------------------------------

HRESULT QORBRTDSimulator::IQORBRTDSimulator_Initiate() {
  // With kIgnored the returned status is dropped, so a failure reaches the COM caller only when
  // the layer throws. A returned -1 without an exception therefore still ends as S_OK, and a
  // thrown QORBException goes through ReportException. The adaptors below that use Adapt follow
  // the same rule.
  return Adapt(Status::kIgnored, [&] { return imp->Initiate(); });
}
HRESULT QORBRTDSimulator::IQORBRTDSimulator_Abort() {
  return Adapt(Status::kIgnored, [&] { return imp->Abort(); });
}
HRESULT QORBRTDSimulator::IQORBRTDSimulator_get_BackplaneFailsafe(VARIANT_BOOL* Val) {
  // VARIANT_BOOL represents true as -1, not 1, which is why flags go through ReadFlag on the way
  // out and FlagIn on the way in instead of a plain cast.
  return Adapt(Status::kIgnored, [&] {
    return ReadFlag<LibRTDSimulator>(imp.get(), &LibRTDSimulator::get_BackplaneFailsafe, Val);
  });
}
// The collection is the driver object itself, so Channels shares its session and its lifetime: a
// client that holds only this interface still keeps the whole driver alive until it releases it.
HRESULT QORBRTDSimulator::IQORBRTDSimulator_get_Channels(IQORBRTDSimulatorChannels** Val) {
  return Facet(__uuidof(IQORBRTDSimulatorChannels), reinterpret_cast<void**>(Val));
}
// Nothing in the implementation layer is touched here or in the two getters that follow, so they
// need no Adapt, and handing out the interface does not depend on an open card session.
HRESULT QORBRTDSimulator::IQORBRTDSimulator_get_Platform(IQORBRTDSimulatorPlatform** Val) {
  return Facet(__uuidof(IQORBRTDSimulatorPlatform), reinterpret_cast<void**>(Val));
}
HRESULT QORBRTDSimulator::IQORBRTDSimulator_get_Trigger(IQORBRTDSimulatorTrigger** Val) {
  return Facet(__uuidof(IQORBRTDSimulatorTrigger), reinterpret_cast<void**>(Val));
}
HRESULT QORBRTDSimulator::IQORBRTDSimulator_get_Calibration(IQORBRTDSimulatorCalibration** Val) {
  return Facet(__uuidof(IQORBRTDSimulatorCalibration), reinterpret_cast<void**>(Val));
}
HRESULT QORBRTDSimulator::IQORBRTDSimulator_get_Mode(QORBRTDSimulatorModeEnum* Val) {
  return Adapt(Status::kIgnored, [&] {
    return ReadValue<LibRTDSimulator>(imp.get(), &LibRTDSimulator::get_Mode, Val);
  });
}
// The cast only changes the type. A number outside the enum, say 99, is passed down as 99, and it
// is up to the layer to refuse it by throwing.
HRESULT QORBRTDSimulator::IQORBRTDSimulator_put_Mode(QORBRTDSimulatorModeEnum val) {
  return Adapt(Status::kIgnored, [&] { return imp->put_Mode(static_cast<std::int32_t>(val)); });
}
HRESULT QORBRTDSimulator::IQORBRTDSimulator_get_Delay(long* Val) {
  return Adapt(Status::kIgnored, [&] {
    return ReadValue<LibRTDSimulator>(imp.get(), &LibRTDSimulator::get_Delay, Val);
  });
}
// On Windows long has 32 bits, so the cast to std::int32_t keeps every value, negative ones
// included. No range is checked at this level.
HRESULT QORBRTDSimulator::IQORBRTDSimulator_put_Delay(long val) {
  return Adapt(Status::kIgnored, [&] { return imp->put_Delay(static_cast<std::int32_t>(val)); });
}

// --- IQORBRTDSimulatorChannels: the framework's channel nodes ----------------------------

HRESULT QORBRTDSimulator::IQORBRTDSimulatorChannels_get_Count(long* Val) {
  // Channels are nodes of the framework, not objects of the implementation layer, so the
  // collection's calls run under Guarded and return the framework's own HRESULT instead of
  // dropping a status.
  return Guarded([&] {
    // The count is stored even when the call returns a failure; starting from zero gives the
    // caller 0 rather than a random number if the framework leaves it unset.
    LONG count = 0;
    const HRESULT hr = GetRepCapCount(kChannelClassName, &count);
    *Val = count;
    return hr;
  });
}
HRESULT QORBRTDSimulator::IQORBRTDSimulatorChannels_get_Name(long Index, BSTR* Val) {
  // The index is handed over without adding or subtracting one, so the framework alone decides
  // where counting starts and which values are out of range.
  return Guarded([&] {
    // Two different names are needed: the class name selects the kind of node, and the capability
    // name selects the list in which the instance's name is looked up.
    return GetRepCapName(kChannelClassName, kChannelRepCapName, static_cast<LONG>(Index), Val);
  });
}
// The framework takes the copy of the name over.
HRESULT QORBRTDSimulator::IQORBRTDSimulatorChannels_get_Item(BSTR Name,
                                                             IQORBRTDSimulatorChannel** Val) {
  // Copying allocates, so it happens inside the guard. Detach gives up the wrapper's ownership;
  // without it the temporary would free the string at the end of the statement, although the
  // framework has already taken it over.
  return Guarded([&] {
    return GetRepCapItem(kChannelClassName, ComBstr::CopyBstr(Name).Detach(),
                         __uuidof(IQORBRTDSimulatorChannel), reinterpret_cast<void**>(Val));
  });
}

// --- IQORBRTDSimulatorPlatform ---------------------------------------------------------------

HRESULT QORBRTDSimulator::IQORBRTDSimulatorPlatform_CloseLogFile() {
  return Adapt(Status::kIgnored, [&] { return imp->platform->CloseLogFile(); });
}
// Both texts are converted inside the lambda, so an allocation failure during conversion becomes
// an HRESULT and the log file call is not made.
HRESULT QORBRTDSimulator::IQORBRTDSimulatorPlatform_OpenLogFile(BSTR FileName, BSTR AccessMode) {
  return Adapt(Status::kIgnored,
               [&] { return imp->platform->OpenLogFile(TextIn(FileName), TextIn(AccessMode)); });
}
// Through the binding, as Initialize reads it for the identity text.
HRESULT QORBRTDSimulator::IQORBRTDSimulatorPlatform_get_SerialNumber(BSTR* Val) {
  // The caller's pointer is assigned only after the read and the conversion have both succeeded;
  // if either throws, it keeps its earlier value.
  return Adapt(Status::kIgnored, [&] {
    *Val = TextOut(imp->platform->SerialNumber.Get());
    // Get yields the value itself and no status, so the lambda supplies a zero of the status type
    // that Adapt's work is expected to return.
    return std::int32_t{0};
  });
}

// --- IQORBRTDSimulatorTrigger ------------------------------------------------------------------

HRESULT QORBRTDSimulator::IQORBRTDSimulatorTrigger_SendSoftwareTrigger() {
  return Adapt(Status::kIgnored, [&] { return imp->trigger->SendSoftwareTrigger(); });
}
HRESULT QORBRTDSimulator::IQORBRTDSimulatorTrigger_get_TriggerInput(
    QORBRTDSimulatorTriggerInputEnum* Val) {
  return Adapt(Status::kIgnored,
               [&] { return ReadValue(imp->trigger, &Trigger::get_TriggerInput, Val); });
}
// The enum value goes down as received, with no check that it is one of the named inputs. The same
// holds for put_TriggerOutput.
HRESULT QORBRTDSimulator::IQORBRTDSimulatorTrigger_put_TriggerInput(
    QORBRTDSimulatorTriggerInputEnum val) {
  return Adapt(Status::kIgnored, [&] { return imp->trigger->put_TriggerInput(val); });
}
HRESULT QORBRTDSimulator::IQORBRTDSimulatorTrigger_get_TriggerOutput(
    QORBRTDSimulatorTriggerOutputEnum* Val) {
  return Adapt(Status::kIgnored,
               [&] { return ReadValue(imp->trigger, &Trigger::get_TriggerOutput, Val); });
}
HRESULT QORBRTDSimulator::IQORBRTDSimulatorTrigger_put_TriggerOutput(
    QORBRTDSimulatorTriggerOutputEnum val) {
  return Adapt(Status::kIgnored, [&] { return imp->trigger->put_TriggerOutput(val); });
}
// The result is a newly made BSTR which, by the COM rule for output strings, the caller has to
// free.
HRESULT QORBRTDSimulator::IQORBRTDSimulatorTrigger_get_TriggerOutputReferenceChannel(BSTR* Val) {
  return Adapt(Status::kIgnored, [&] {
    return ReadText(imp->trigger, &Trigger::get_TriggerOutputReferenceChannel, Val);
  });
}
// The reference channel is chosen by its name as text, not by an index into the channel
// collection.
HRESULT QORBRTDSimulator::IQORBRTDSimulatorTrigger_put_TriggerOutputReferenceChannel(BSTR val) {
  return Adapt(Status::kIgnored,
               [&] { return imp->trigger->put_TriggerOutputReferenceChannel(TextIn(val)); });
}

// --- IQORBRTDSimulatorCalibration ---------------------------------------------------------------

// The passwords go to the card unchanged; the adaptors keep them nowhere.
HRESULT QORBRTDSimulator::IQORBRTDSimulatorCalibration_Load(long CalibrationSet) {
  return Adapt(Status::kIgnored, [&] { return imp->calibration->Load(CalibrationSet); });
}
HRESULT QORBRTDSimulator::IQORBRTDSimulatorCalibration_Save(long CalibrationSet, long Password) {
  return Adapt(Status::kIgnored, [&] { return imp->calibration->Save(CalibrationSet, Password); });
}
// The layer writes the caller's [in, out] value itself.
HRESULT QORBRTDSimulator::IQORBRTDSimulatorCalibration_Read(
    BSTR ChannelName, QORBRTDSimulatorCalibrationConstantEnum Type, double* Value) {
  // Value goes straight to the layer with no local in between. If the layer throws before writing,
  // the caller keeps the number it passed in, unlike the per-channel card reads below, which store
  // 0 when nothing was written.
  return Adapt(Status::kIgnored,
               [&] { return imp->calibration->Read(TextIn(ChannelName), Type, Value); });
}
HRESULT QORBRTDSimulator::IQORBRTDSimulatorCalibration_Write(
    BSTR ChannelName, QORBRTDSimulatorCalibrationConstantEnum Type, double Value) {
  return Adapt(Status::kIgnored,
               [&] { return imp->calibration->Write(TextIn(ChannelName), Type, Value); });
}
// The caller's earlier string is released when the new one replaces it.
HRESULT QORBRTDSimulator::IQORBRTDSimulatorCalibration_ReadFile(long CalibrationSet, BSTR* String) {
  // The text is collected in a local first, so an exception from ReadFile leaves the caller's
  // string as it was.
  return Adapt(Status::kIgnored, [&] {
    std::string text;
    const std::int32_t status = imp->calibration->ReadFile(CalibrationSet, &text);
    // This step does not look at the status: when ReadFile returns without throwing, the caller's
    // string is replaced by whatever the local holds, which is an empty text if nothing was
    // written.
    ReplaceText(String, text);
    return status;
  });
}
// Data is converted in full before WriteFile is entered, so a failed conversion ends the call
// before the layer receives any of it.
HRESULT QORBRTDSimulator::IQORBRTDSimulatorCalibration_WriteFile(long CalibrationSet, long Password,
                                                                 BSTR Data) {
  return Adapt(Status::kIgnored,
               [&] { return imp->calibration->WriteFile(CalibrationSet, Password, TextIn(Data)); });
}
HRESULT QORBRTDSimulator::IQORBRTDSimulatorCalibration_get_CalMode(VARIANT_BOOL* Val) {
  return Adapt(Status::kIgnored,
               [&] { return ReadFlag(imp->calibration, &Calibration::get_CalMode, Val); });
}
HRESULT QORBRTDSimulator::IQORBRTDSimulatorCalibration_put_CalMode(VARIANT_BOOL val) {
  return Adapt(Status::kIgnored, [&] { return imp->calibration->put_CalMode(FlagIn(val)); });
}
// The calibration card interface is again the driver object, so it can be requested directly from
// the driver as well as through Calibration.
HRESULT QORBRTDSimulator::IQORBRTDSimulatorCalibration_get_Card(
    IQORBRTDSimulatorCalibrationCard** Val) {
  return Facet(__uuidof(IQORBRTDSimulatorCalibrationCard), reinterpret_cast<void**>(Val));
}

// --- IQORBRTDSimulatorCalibrationCard
// --------------------------------------------------------------

HRESULT QORBRTDSimulator::IQORBRTDSimulatorCalibrationCard_get_BackplaneConnectionEnabled(
    VARIANT_BOOL* Val) {
  // The card object hangs below the calibration object, so each card adaptor follows imp,
  // calibration and card in turn. None of these pointers is tested here; the code relies on all
  // three being set on a live object.
  return Adapt(Status::kIgnored, [&] {
    return ReadFlag(imp->calibration->card, &Card::get_BackplaneConnectionEnabled, Val);
  });
}
HRESULT QORBRTDSimulator::IQORBRTDSimulatorCalibrationCard_put_BackplaneConnectionEnabled(
    VARIANT_BOOL val) {
  return Adapt(Status::kIgnored,
               [&] { return imp->calibration->card->put_BackplaneConnectionEnabled(FlagIn(val)); });
}
HRESULT QORBRTDSimulator::IQORBRTDSimulatorCalibrationCard_get_BackplaneConnectionChannel(
    BSTR* Val) {
  return Adapt(Status::kIgnored, [&] {
    return ReadText(imp->calibration->card, &Card::get_BackplaneConnectionChannel, Val);
  });
}
// The channel is passed on as a name, without first looking it up among the framework's channel
// nodes.
HRESULT QORBRTDSimulator::IQORBRTDSimulatorCalibrationCard_put_BackplaneConnectionChannel(
    BSTR val) {
  return Adapt(Status::kIgnored,
               [&] { return imp->calibration->card->put_BackplaneConnectionChannel(TextIn(val)); });
}

// The per-channel reads start from zero: the raw reads leave their output untouched in
// simulation, and the caller then sees 0.
namespace {

// Serves the six per-channel getters, whose layer functions must all have exactly this signature.
// Out is deduced from the COM output, either long or the gain enum. If a getter writes 2048, the
// caller receives 2048; if it returns without writing, the caller receives 0. If the name
// conversion or the getter throws, *out is not assigned at all.
template <class Out>
std::int32_t ReadChannelValue(Card* card, std::int32_t (Card::*get)(std::string, std::int32_t*),
                              BSTR channel, Out* out) {
  std::int32_t value = 0;
  const std::int32_t status = (card->*get)(TextIn(channel), &value);
  *out = static_cast<Out>(value);
  // The status is handed back for the sake of Adapt's contract, but the callers below pass
  // kIgnored, so a zero stored for an unwritten value still arrives with S_OK unless something was
  // thrown.
  return status;
}

}  // namespace

HRESULT QORBRTDSimulator::IQORBRTDSimulatorCalibrationCard_get_RawDac(BSTR Channel, long* Val) {
  return Adapt(Status::kIgnored, [&] {
    return ReadChannelValue(imp->calibration->card, &Card::get_RawDac, Channel, Val);
  });
}
// The raw number is not checked or scaled here, so any limit on it has to come from the layer.
HRESULT QORBRTDSimulator::IQORBRTDSimulatorCalibrationCard_put_RawDac(BSTR Channel, long val) {
  return Adapt(Status::kIgnored,
               [&] { return imp->calibration->card->put_RawDac(TextIn(Channel), val); });
}
HRESULT QORBRTDSimulator::IQORBRTDSimulatorCalibrationCard_get_RawDigipot(BSTR Channel, long* Val) {
  return Adapt(Status::kIgnored, [&] {
    return ReadChannelValue(imp->calibration->card, &Card::get_RawDigipot, Channel, Val);
  });
}
HRESULT QORBRTDSimulator::IQORBRTDSimulatorCalibrationCard_put_RawDigipot(BSTR Channel, long val) {
  return Adapt(Status::kIgnored,
               [&] { return imp->calibration->card->put_RawDigipot(TextIn(Channel), val); });
}
// Out is the gain enum here, so the helper's cast turns the layer's integer into it without
// checking that the number has a name in the enum.
HRESULT QORBRTDSimulator::IQORBRTDSimulatorCalibrationCard_get_VoltageGain(
    BSTR Channel, QORBRTDSimulatorCalibrationGainEnum* Val) {
  return Adapt(Status::kIgnored, [&] {
    return ReadChannelValue(imp->calibration->card, &Card::get_VoltageGain, Channel, Val);
  });
}
// The enum is passed directly as the layer's integer argument, the reverse of the cast made when
// reading.
HRESULT QORBRTDSimulator::IQORBRTDSimulatorCalibrationCard_put_VoltageGain(
    BSTR Channel, QORBRTDSimulatorCalibrationGainEnum val) {
  return Adapt(Status::kIgnored,
               [&] { return imp->calibration->card->put_VoltageGain(TextIn(Channel), val); });
}
HRESULT QORBRTDSimulator::IQORBRTDSimulatorCalibrationCard_get_CurrentGain(
    BSTR Channel, QORBRTDSimulatorCalibrationGainEnum* Val) {
  return Adapt(Status::kIgnored, [&] {
    return ReadChannelValue(imp->calibration->card, &Card::get_CurrentGain, Channel, Val);
  });
}
HRESULT QORBRTDSimulator::IQORBRTDSimulatorCalibrationCard_put_CurrentGain(
    BSTR Channel, QORBRTDSimulatorCalibrationGainEnum val) {
  return Adapt(Status::kIgnored,
               [&] { return imp->calibration->card->put_CurrentGain(TextIn(Channel), val); });
}
// Raw voltage and raw current are measurements with no matching put, unlike the other per-channel
// card values.
HRESULT QORBRTDSimulator::IQORBRTDSimulatorCalibrationCard_get_RawVoltage(BSTR Channel, long* Val) {
  return Adapt(Status::kIgnored, [&] {
    return ReadChannelValue(imp->calibration->card, &Card::get_RawVoltage, Channel, Val);
  });
}
HRESULT QORBRTDSimulator::IQORBRTDSimulatorCalibrationCard_get_RawCurrent(BSTR Channel, long* Val) {
  return Adapt(Status::kIgnored, [&] {
    return ReadChannelValue(imp->calibration->card, &Card::get_RawCurrent, Channel, Val);
  });
}
