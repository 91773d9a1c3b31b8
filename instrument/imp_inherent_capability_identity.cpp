/*
 * Answers identity queries: fixed texts and version numbers come from virtual value hooks, while
 * firmware revision and model are asked of the mainframes. The constructor ties the public
 * properties to the base class getters, so reading a property ends in the overrides here. Getters
 * of fixed text share GetFromHook, steered by a TextGetter record, and the version getters share
 * GetNumber. Each getter runs inside a CardOperation, whose Finish supplies the returned status.
 * The two mainframe queries loop over the slots that the slot manager finds and stop once their
 * operation is no longer Ok.
 */
#include "instrument/imp_inherent_capability_identity.h"

#include <vector>

#include "access/library_session.h"
#include "access/slot_connection_manager.h"
#include "access/slot_entry.h"
#include "instrument/card_operation.h"
#include "instrument/reply_block.h"

namespace {

using Lib = LibInherentCapabilityIdentity;
using Imp = ImpInherentCapabilityIdentity;

// What a mainframe that sent no text (always so in simulation) is reported as.
constexpr const char* kNotAvailable = "Not available while simulating";

// A getter that answers from a text hook; `connected` marks those that need an
// initialized session.
struct TextGetter {
  // Names the public getter rather than the shared helper, so the seven getters that go through
  // GetFromHook stay distinguishable by operation name.
  const char* logName;
  // Points at a virtual member: a call through it runs the most derived override, although the
  // constants below name the Imp version.
  std::string (Imp::*hook)();
  bool connected;
};

constexpr TextGetter kDescription{"ImpInherentCapabilityIdentity::get_Description",
                                  &Imp::DescriptionValue, false};
constexpr TextGetter kRevision{"ImpInherentCapabilityIdentity::get_Revision", &Imp::RevisionValue,
                               false};
constexpr TextGetter kVendor{"ImpInherentCapabilityIdentity::get_Vendor", &Imp::VendorValue, false};
// Asks for a connection even though the hook in this class only returns a text;
// kInstrumentManufacturer is the other record that does so.
constexpr TextGetter kGroupCapabilities{"ImpInherentCapabilityIdentity::get_GroupCapabilities",
                                        &Imp::GroupCapabilitiesValue, true};
constexpr TextGetter kIdentifier{"ImpInherentCapabilityIdentity::get_Identifier",
                                 &Imp::IdentifierValue, false};
constexpr TextGetter kInstrumentManufacturer{
    "ImpInherentCapabilityIdentity::get_InstrumentManufacturer", &Imp::InstrumentManufacturerValue,
    true};
constexpr TextGetter kSupportedInstrumentModels{
    "ImpInherentCapabilityIdentity::get_SupportedInstrumentModels",
    &Imp::SupportedInstrumentModelsValue, false};

}  // namespace

ImpInherentCapabilityIdentity::ImpInherentCapabilityIdentity(LibrarySession& session,
                                                             ImpRTDSimulatorState& state)
    : session(&session), state(&state) {
  // Each property receives this object's address and a base class getter. The getters are virtual,
  // so the call lands in the override of the actual object. A new getter needs its own line here,
  // or its property stays unbound.
  Description = {this, &Lib::get_Description};
  Revision = {this, &Lib::get_Revision};
  Vendor = {this, &Lib::get_Vendor};
  GroupCapabilities = {this, &Lib::get_GroupCapabilities};
  Identifier = {this, &Lib::get_Identifier};
  InstrumentFirmwareRevision = {this, &Lib::get_InstrumentFirmwareRevision};
  InstrumentManufacturer = {this, &Lib::get_InstrumentManufacturer};
  InstrumentModel = {this, &Lib::get_InstrumentModel};
  SpecificationMajorVersion = {this, &Lib::get_SpecificationMajorVersion};
  SpecificationMinorVersion = {this, &Lib::get_SpecificationMinorVersion};
  SupportedInstrumentModels = {this, &Lib::get_SupportedInstrumentModels};
}

namespace {

std::int32_t GetFromHook(Imp& self, LibrarySession& session, ImpRTDSimulatorState& state,
                         const TextGetter& getter, std::string* val) {
  CardOperation op(session, state, getter.logName);
  op.Trace({});
  if (getter.connected) op.CheckConnected();
  // The hook runs after the pointer has been accepted, so a refused val costs no hook call and is
  // not written through.
  if (op.CheckOutput(val, "val")) *val = (self.*getter.hook)();
  return op.Finish();
}

// The number arrives by value, so the caller has already run its virtual hook before the operation
// is opened, even when val is then refused.
std::int32_t GetNumber(LibrarySession& session, ImpRTDSimulatorState& state, const char* logName,
                       std::int32_t* val, std::int32_t value) {
  CardOperation op(session, state, logName);
  op.Trace({});
  if (op.CheckOutput(val, "val")) *val = value;
  return op.Finish();
}

}  // namespace

std::int32_t ImpInherentCapabilityIdentity::get_Description(std::string* val) {
  return GetFromHook(*this, *session, *state, kDescription, val);
}

std::int32_t ImpInherentCapabilityIdentity::get_Revision(std::string* val) {
  return GetFromHook(*this, *session, *state, kRevision, val);
}

std::int32_t ImpInherentCapabilityIdentity::get_Vendor(std::string* val) {
  return GetFromHook(*this, *session, *state, kVendor, val);
}

std::int32_t ImpInherentCapabilityIdentity::get_GroupCapabilities(std::string* val) {
  return GetFromHook(*this, *session, *state, kGroupCapabilities, val);
}

std::int32_t ImpInherentCapabilityIdentity::get_Identifier(std::string* val) {
  return GetFromHook(*this, *session, *state, kIdentifier, val);
}

// Every mainframe is asked in turn until one fails; the last answer stays.
std::int32_t ImpInherentCapabilityIdentity::get_InstrumentFirmwareRevision(std::string* val) {
  CardOperation op(*session, *state,
                   "ImpInherentCapabilityIdentity::get_InstrumentFirmwareRevision");
  op.Trace({});
  // The order matters: without a connection, neither the output check nor any exchange with a
  // mainframe takes place.
  if (op.CheckConnected() && op.CheckOutput(val, "val")) {
    // With no mainframe found the loop body does not run and *val keeps what the caller had in it.
    // get_InstrumentModel differs: it then assigns the hook's still empty list.
    const std::vector<std::int32_t> mainframes =
        session->slotManager->FindSlotsOfType(ModuleTypeMainframe);
    for (const std::int32_t index : mainframes) {
      // Tested before each exchange, so a failure ends the loop on the next pass. Two mainframes
      // answering "1.0" and then "2.0" leave "2.0" in *val, because each pass assigns rather than
      // appends.
      if (!op.Ok()) break;
      // Made anew on each pass, so a mainframe that sends no text cannot be credited with the text
      // of the one before it.
      ReplyBlock<char> text;
      op.ExchangeAt(index, OpMainframeFirmware, Body(""),
                    Body("%4 %a1", &text.count, &text.elements));
      *val = text.Arrived() ? text.Text() : std::string(kNotAvailable);
    }
  }
  return op.Finish();
}

std::int32_t ImpInherentCapabilityIdentity::get_InstrumentManufacturer(std::string* val) {
  return GetFromHook(*this, *session, *state, kInstrumentManufacturer, val);
}

std::int32_t ImpInherentCapabilityIdentity::get_InstrumentModel(std::string* val) {
  CardOperation op(*session, *state, "ImpInherentCapabilityIdentity::get_InstrumentModel");
  op.Trace({});
  if (op.CheckConnected() && op.CheckOutput(val, "val")) {
    // The hook runs an operation of its own, so its outcome has to come back through this variable
    // to reach the operation opened here.
    std::int32_t status = 0;
    *val = InstrumentModelValue(&status);
    // The list is assigned before this test, so the caller receives the models gathered so far
    // along with the error status.
    if (status != 0) op.Fail(status);
  }
  return op.Finish();
}

std::int32_t ImpInherentCapabilityIdentity::get_SpecificationMajorVersion(std::int32_t* val) {
  return GetNumber(*session, *state, "ImpInherentCapabilityIdentity::get_SpecificationMajorVersion",
                   val, SpecificationMajorVersionValue());
}

std::int32_t ImpInherentCapabilityIdentity::get_SpecificationMinorVersion(std::int32_t* val) {
  return GetNumber(*session, *state, "ImpInherentCapabilityIdentity::get_SpecificationMinorVersion",
                   val, SpecificationMinorVersionValue());
}

std::int32_t ImpInherentCapabilityIdentity::get_SupportedInstrumentModels(std::string* val) {
  return GetFromHook(*this, *session, *state, kSupportedInstrumentModels, val);
}

std::string ImpInherentCapabilityIdentity::DescriptionValue() {
  return "Software driver for Norvane instruments";
}

std::string ImpInherentCapabilityIdentity::RevisionValue() { return std::string(); }

std::string ImpInherentCapabilityIdentity::VendorValue() {
  return "Norvane Instruments Corporation";
}

std::string ImpInherentCapabilityIdentity::GroupCapabilitiesValue() { return std::string(); }

std::string ImpInherentCapabilityIdentity::IdentifierValue() { return std::string(); }

std::string ImpInherentCapabilityIdentity::InstrumentManufacturerValue() {
  return "Norvane Instruments Corporation";
}

// The models of all mainframes, joined by ",", asked in turn until one fails.
std::string ImpInherentCapabilityIdentity::InstrumentModelValue(std::int32_t* status) {
  // A separate operation from the one in get_InstrumentModel. It is neither traced nor finished
  // here; the caller does both for its own operation and takes this one's outcome from *status.
  CardOperation op(*session, *state, "ImpInherentCapabilityIdentity::InstrumentModelValue");
  std::string models;
  bool first = true;
  for (const std::int32_t index : session->slotManager->FindSlotsOfType(ModuleTypeMainframe)) {
    // Example with three mainframes: the first answers "M1", the second fails without sending a
    // text, and the third is not asked. The result is "M1,Not available while simulating", so a
    // failing mainframe still has an entry.
    if (!op.Ok()) break;
    ReplyBlock<char> text;
    op.ExchangeAt(index, OpMainframeModel, Body(""), Body("%4 %a1", &text.count, &text.elements));
    // The separate flag, rather than a test for an empty list, keeps the comma even when the first
    // entry is an empty text, so positions still match the mainframes.
    if (!first) models += ",";
    models += text.Arrived() ? text.Text() : std::string(kNotAvailable);
    first = false;
  }
  // A caller that wants only the text may pass null.
  if (status != nullptr) *status = op.Status();
  return models;
}

std::int32_t ImpInherentCapabilityIdentity::SpecificationMajorVersionValue() { return 0; }

std::int32_t ImpInherentCapabilityIdentity::SpecificationMinorVersionValue() { return 0; }

std::string ImpInherentCapabilityIdentity::SupportedInstrumentModelsValue() {
  return std::string();
}
