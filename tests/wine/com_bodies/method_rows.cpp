/*
 * Builds two tables of COM method calls, one for the driver's interfaces and one for a channel's,
 * so that the same checks can be run over many methods. A row joins a method's identity, traits
 * and expected simulated result to a lambda that makes the call with fixed inputs. The lambda
 * takes its interface pointers from Calls and its output slots from CallArgs, which fills them
 * with known values beforehand. After the call, Untouched and Cleared tell whether the output was
 * left alone or reset, and the CallArgs destructor frees whatever the call left behind.
 */
#include "tests/wine/com_bodies/method_rows.h"

#include <oleauto.h>

#include "platform/com_support/com_bstr.h"

namespace com_bodies {

namespace {

// Stands in for an interface pointer the caller's variable held before the call; the
// driver must neither release nor use it.
class SentinelObject : public IUnknown {
 public:
  // The three methods keep no count and return constants: the object is a static that nothing
  // deletes, so there is no lifetime to manage.
  STDMETHOD(QueryInterface)(REFIID, void**) override { return E_NOINTERFACE; }
  STDMETHOD_(ULONG, AddRef)() override { return 2; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
};
// One instance serves all CallArgs, because it is recognised by its address: Untouched compares
// the object slot with it, and the destructor uses the same comparison to decide whether there is
// a reference to release.
SentinelObject sentinelObject;

// Expected results for rows whose call fails even in simulation. All three have the top bit set,
// so FAILED() is true for them, and the cast is needed because the literals do not fit a signed
// 32-bit HRESULT.
constexpr HRESULT kMethodNotSupported = static_cast<HRESULT>(0x80047011);
constexpr HRESULT kAlreadyInitialized = static_cast<HRESULT>(0x80047061);
constexpr HRESULT kDriverError = static_cast<HRESULT>(0x80044001);

// Names of the pointer arguments that can be passed as null. A name's position is the index its
// lambda gives to the CallArgs accessor: SelfTest lists TestResult and TestMessage and uses
// a.Number(0) and a.Text(1). Keep both in step when adding a row. The tables copy these two lists
// when they are first built, so that must happen after this file's globals are constructed.
const std::vector<const char*> kNone = {};
const std::vector<const char*> kVal = {"val"};

// Texts passed as [in] BSTRs: owned here for the program's life.
BSTR Text(const wchar_t* text) {
  // The vector is allocated once and never deleted, so the texts outlast any static destructor
  // that might still use them. Each call adds an entry, even for a text seen before: running the
  // get_Item row twice keeps two copies of CH1.
  static std::vector<ComBstr>* kept = new std::vector<ComBstr>();
  kept->push_back(ComBstr::Copy(text));
  // The caller borrows this string and must not free it. A plain wide literal would not do in its
  // place, since a BSTR carries its length in front of the characters.
  return kept->back().Get();
}

using D = Calls;
using A = CallArgs;

// Single bits, so a row can combine them with |, and 0 means none applies. RowsOf spreads them
// into separate bools of the MethodRow. In the tables kReadsCard appears on getters only, and
// kTextInOut marks SelfTest, ErrorQuery and ReadFile, whose text argument is not described by
// their Output kind, which is kNone.
enum RowFlags : unsigned { kExempt = 1, kReadsCard = 2, kTextInOut = 4 };

// Rows of the methods declared by interface I.
template <class I>
class RowsOf {
 public:
  // Keeps the pointer without copying the characters, so pass a string literal. The name is typed
  // by hand while the IID comes from I, and the compiler does not check that the two belong
  // together.
  explicit RowsOf(const char* name) : name_(name) {}
  // Makes one row. The list and the function are taken by value and then moved into the row, so a
  // shared list such as kVal is copied for each row and itself stays unchanged. The simulated
  // argument is the HRESULT the row expects from a simulated session.
  MethodRow operator()(const char* method, unsigned flags, std::vector<const char*> nullable,
                       Output output, HRESULT simulated,
                       std::function<HRESULT(Calls&, CallArgs&)> call) const {
    // The values are matched by position, so their order must follow MethodRow. Take care with the
    // three flag tests: they are all bool, and swapping two of them would still compile. The IID
    // is stored as an address, which works because __uuidof names an object that lasts as long as
    // the program.
    return MethodRow{name_,
                     &__uuidof(I),
                     method,
                     (flags & kExempt) != 0,
                     std::move(nullable),
                     output,
                     simulated,
                     (flags & kReadsCard) != 0,
                     (flags & kTextInOut) != 0,
                     std::move(call)};
  }

 private:
  const char* name_;
};

}  // namespace

// Gives the slots their starting state. Both text and passedText_ hold the same BSTR at first: the
// call may replace text, while passedText_ remembers the original address for Untouched and the
// destructor. As passedText_ is initialised from text, text has to be declared before it in the
// class.
CallArgs::CallArgs(int nullAt)
    : text(SysAllocString(L"caller's text")),
      object(&sentinelObject),
      nullAt_(nullAt),
      passedText_(text) {
  // A one-dimensional array of two doubles with lower bound 0, holding 10.0 and 20.0. It is the
  // input of the PutPresetPoints row.
  points = SafeArrayCreateVector(VT_R8, 0, 2);
  LONG index = 0;
  double value = 10.0;
  // SafeArrayPutElement copies the double into the array, which is why the same two locals can be
  // reused for the second element. With one dimension, a pointer to a single LONG is a complete
  // index.
  SafeArrayPutElement(points, &index, &value);
  index = 1;
  value = 20.0;
  SafeArrayPutElement(points, &index, &value);
}

// Frees what is in the slots after the call, whether it was put there by the constructor or by the
// method under test. Each slot therefore has to hold either its starting value, null, or something
// the caller now owns.
CallArgs::~CallArgs() {
  // The original string is freed here only if the slot now holds something else and the method has
  // not taken the original over. For example, a getter that stores a new BSTR leaves two strings:
  // the old one goes here and the new one in the else branch below. With textGivenAway set, just
  // the new one is left to free.
  if (text != passedText_ && !textGivenAway) SysFreeString(passedText_);
  // Equal addresses mean there is one string to free, whatever textGivenAway says, because a
  // replacement may have been allocated at the address of the freed original. If the call set text
  // to null, the else branch passes null to SysFreeString, which accepts it.
  if (text == passedText_)
    SysFreeString(passedText_);
  else
    SysFreeString(text);
  // The sentinel was stored without a reference of its own, so it is skipped. Any other pointer
  // came from a getter, which by COM rules hands its caller one reference, and that is given back
  // here.
  if (object != nullptr && object != &sentinelObject) object->Release();
  // Holds an array returned by the call, as in the GetCoefficients row, so it is ours to destroy.
  // The points array is different: it is input that the constructor made, and it stays ours after
  // the call.
  if (array != nullptr) SafeArrayDestroy(array);
  if (points != nullptr) SafeArrayDestroy(points);
}

// True if the slot for this kind still holds its starting value. Just the one slot is examined, so
// a row has to name the kind that matches the accessor its lambda uses.
bool CallArgs::Untouched(Output kind) const {
  switch (kind) {
    case Output::kFlag:
      return flag == kFlagSentinel;
    case Output::kNumber:
      return number == kNumberSentinel;
    case Output::kReal:
      return real == kRealSentinel;
    case Output::kText:
      // Compares addresses, not characters: a method that stores a new BSTR with the same text has
      // still touched the argument.
      return text == passedText_;
    case Output::kObject:
      return object == &sentinelObject;
    // Nothing to examine, so the answer is true here and in Cleared as well. This also covers rows
    // that do have output arguments but are listed as kNone, such as SelfTest, Read and
    // GetCoefficients.
    case Output::kNone:
      return true;
  }
  // Reached only by a value outside the enumerators above. Leaving out a default label lets the
  // compiler warn when a new Output kind is not handled.
  return false;
}

// True if the slot holds the zero value of its kind. A getter that writes 0 to its output and then
// fails gives Cleared true and Untouched false for kNumber, provided the sentinel is not itself 0.
// The sentinels must stay different from the zero values, or the two answers could not be told
// apart.
bool CallArgs::Cleared(Output kind) const {
  switch (kind) {
    case Output::kFlag:
      return flag == VARIANT_FALSE;
    case Output::kNumber:
      return number == 0;
    case Output::kReal:
      return real == 0.0;
    case Output::kText:
      // Requires a null pointer. A zero-length BSTR means the same text to most COM code, but it
      // is an allocated string and does not count as cleared.
      return text == nullptr;
    case Output::kObject:
      return object == nullptr;
    case Output::kNone:
      return true;
  }
  return false;
}

// Rows for the interfaces reached from the driver object, called through s.d. The lambdas capture
// nothing and receive their Calls and CallArgs at call time, so one table can be run against any
// number of sessions.
const std::vector<MethodRow>& DriverRows() {
  using O = Output;
  // These helpers are needed only while the table is built: a row takes the name and IID from them
  // and keeps no link to the helper itself.
  const RowsOf<IIviDriver> ivi("IIviDriver");
  const RowsOf<IQORBRTDSimulator> driver("IQORBRTDSimulator");
  const RowsOf<IIviDriverOperation> operation("IIviDriverOperation");
  // Separate from identity because a row carries the interface that declares the method.
  // get_Description and get_Revision are called through s.d.identity and get_Vendor through
  // s.d.component, yet all three rows bear the name and IID of IIviComponentIdentity.
  const RowsOf<IIviComponentIdentity> component("IIviComponentIdentity");
  const RowsOf<IIviDriverIdentity> identity("IIviDriverIdentity");
  const RowsOf<IIviDriverUtility> utility("IIviDriverUtility");
  const RowsOf<IQORBRTDSimulatorChannels> channels("IQORBRTDSimulatorChannels");
  const RowsOf<IQORBRTDSimulatorPlatform> platform("IQORBRTDSimulatorPlatform");
  const RowsOf<IQORBRTDSimulatorTrigger> trigger("IQORBRTDSimulatorTrigger");
  const RowsOf<IQORBRTDSimulatorCalibration> calibration("IQORBRTDSimulatorCalibration");
  const RowsOf<IQORBRTDSimulatorCalibrationCard> card("IQORBRTDSimulatorCalibrationCard");
  // Built on the first call and kept for the rest of the program. Rows expect S_OK except
  // Initialize, which is called on a session that is already initialised, and LockObject and
  // UnlockObject, which report an unsupported method. Close sits among the first rows, so a caller
  // that runs the whole table has to bring the session back before it goes on.
  static const std::vector<MethodRow> rows = {
      // IIviDriver, reached through IQORBRTDSimulator
      ivi("get_DriverOperation", kExempt, kVal, O::kObject, S_OK,
          [](D& s, A& a) {
            // The getter overwrites the sentinel in the object slot with a real interface pointer,
            // and the CallArgs destructor releases it.
            return s.d.driver->get_DriverOperation(a.Object<IIviDriverOperation>(0));
          }),
      ivi("get_Identity", kExempt, kVal, O::kObject, S_OK,
          [](D& s, A& a) { return s.d.driver->get_Identity(a.Object<IIviDriverIdentity>(0)); }),
      ivi("get_Utility", kExempt, kVal, O::kObject, S_OK,
          [](D& s, A& a) { return s.d.driver->get_Utility(a.Object<IIviDriverUtility>(0)); }),
      ivi("Initialize", kExempt, kNone, O::kNone, kAlreadyInitialized,
          [](D& s, A&) { return InitializeSimulated(s.d.driver.Get()); }),
      ivi("get_Initialized", kExempt, kVal, O::kFlag, S_OK,
          [](D& s, A& a) { return s.d.driver->get_Initialized(a.Flag(0)); }),
      ivi("Close", 0, kNone, O::kNone, S_OK, [](D& s, A&) { return s.d.driver->Close(); }),
      // IQORBRTDSimulator
      driver("Initiate", 0, kNone, O::kNone, S_OK, [](D& s, A&) { return s.d.driver->Initiate(); }),
      driver("Abort", 0, kNone, O::kNone, S_OK, [](D& s, A&) { return s.d.driver->Abort(); }),
      driver("get_BackplaneFailsafe", kReadsCard, kVal, O::kFlag, S_OK,
             [](D& s, A& a) { return s.d.driver->get_BackplaneFailsafe(a.Flag(0)); }),
      driver("get_Channels", kExempt, kVal, O::kObject, S_OK,
             [](D& s, A& a) {
               // The same object slot serves every interface type. The template argument only sets
               // the pointer type handed to the getter and has to be the interface that getter
               // returns.
               return s.d.driver->get_Channels(a.Object<IQORBRTDSimulatorChannels>(0));
             }),
      driver("get_Platform", kExempt, kVal, O::kObject, S_OK,
             [](D& s, A& a) {
               return s.d.driver->get_Platform(a.Object<IQORBRTDSimulatorPlatform>(0));
             }),
      driver("get_Trigger", kExempt, kVal, O::kObject, S_OK,
             [](D& s, A& a) {
               return s.d.driver->get_Trigger(a.Object<IQORBRTDSimulatorTrigger>(0));
             }),
      driver("get_Calibration", kExempt, kVal, O::kObject, S_OK,
             [](D& s, A& a) {
               return s.d.driver->get_Calibration(a.Object<IQORBRTDSimulatorCalibration>(0));
             }),
      driver("get_Mode", kReadsCard, kVal, O::kNumber, S_OK,
             [](D& s, A& a) { return s.d.driver->get_Mode(a.Enum<QORBRTDSimulatorModeEnum>(0)); }),
      driver("put_Mode", 0, kNone, O::kNone, S_OK,
             [](D& s, A&) { return s.d.driver->put_Mode(QORBRTDSimulatorModeResistance); }),
      driver("get_Delay", kReadsCard, kVal, O::kNumber, S_OK,
             [](D& s, A& a) { return s.d.driver->get_Delay(a.Number(0)); }),
      driver("put_Delay", 0, kNone, O::kNone, S_OK,
             [](D& s, A&) { return s.d.driver->put_Delay(5); }),
      // IIviDriverOperation
      operation("get_LogicalName", 0, kVal, O::kText, S_OK,
                [](D& s, A& a) { return s.d.operation->get_LogicalName(a.Text(0)); }),
      operation("get_IoResourceDescriptor", 0, kVal, O::kText, S_OK,
                [](D& s, A& a) { return s.d.operation->get_IoResourceDescriptor(a.Text(0)); }),
      operation("get_Cache", 0, kVal, O::kFlag, S_OK,
                [](D& s, A& a) { return s.d.operation->get_Cache(a.Flag(0)); }),
      operation("put_Cache", 0, kNone, O::kNone, S_OK,
                [](D& s, A&) { return s.d.operation->put_Cache(VARIANT_TRUE); }),
      operation("get_InterchangeCheck", 0, kVal, O::kFlag, S_OK,
                [](D& s, A& a) { return s.d.operation->get_InterchangeCheck(a.Flag(0)); }),
      operation("put_InterchangeCheck", 0, kNone, O::kNone, S_OK,
                [](D& s, A&) { return s.d.operation->put_InterchangeCheck(VARIANT_FALSE); }),
      operation("get_QueryInstrumentStatus", 0, kVal, O::kFlag, S_OK,
                [](D& s, A& a) { return s.d.operation->get_QueryInstrumentStatus(a.Flag(0)); }),
      operation("put_QueryInstrumentStatus", 0, kNone, O::kNone, S_OK,
                [](D& s, A&) { return s.d.operation->put_QueryInstrumentStatus(VARIANT_FALSE); }),
      operation("get_RangeCheck", 0, kVal, O::kFlag, S_OK,
                [](D& s, A& a) { return s.d.operation->get_RangeCheck(a.Flag(0)); }),
      operation("put_RangeCheck", 0, kNone, O::kNone, S_OK,
                [](D& s, A&) { return s.d.operation->put_RangeCheck(VARIANT_TRUE); }),
      operation("get_RecordCoercions", 0, kVal, O::kFlag, S_OK,
                [](D& s, A& a) { return s.d.operation->get_RecordCoercions(a.Flag(0)); }),
      operation("put_RecordCoercions", 0, kNone, O::kNone, S_OK,
                [](D& s, A&) { return s.d.operation->put_RecordCoercions(VARIANT_FALSE); }),
      operation("get_Simulate", 0, kVal, O::kFlag, S_OK,
                [](D& s, A& a) { return s.d.operation->get_Simulate(a.Flag(0)); }),
      operation("put_Simulate", 0, kNone, O::kNone, S_OK,
                [](D& s, A&) { return s.d.operation->put_Simulate(VARIANT_TRUE); }),
      operation("get_DriverSetup", 0, kVal, O::kText, S_OK,
                [](D& s, A& a) { return s.d.operation->get_DriverSetup(a.Text(0)); }),
      operation("InvalidateAllAttributes", 0, kNone, O::kNone, S_OK,
                [](D& s, A&) { return s.d.operation->InvalidateAllAttributes(); }),
      operation("ClearInterchangeWarnings", 0, kNone, O::kNone, S_OK,
                [](D& s, A&) { return s.d.operation->ClearInterchangeWarnings(); }),
      operation("GetNextInterchangeWarning", 0, kVal, O::kText, S_OK,
                [](D& s, A& a) { return s.d.operation->GetNextInterchangeWarning(a.Text(0)); }),
      operation("ResetInterchangeCheck", 0, kNone, O::kNone, S_OK,
                [](D& s, A&) { return s.d.operation->ResetInterchangeCheck(); }),
      operation("GetNextCoercionRecord", 0, kVal, O::kText, S_OK,
                [](D& s, A& a) { return s.d.operation->GetNextCoercionRecord(a.Text(0)); }),
      // IIviDriverIdentity, with IIviComponentIdentity's three first
      component("get_Description", kExempt, kVal, O::kText, S_OK,
                [](D& s, A& a) { return s.d.identity->get_Description(a.Text(0)); }),
      component("get_Revision", kExempt, kVal, O::kText, S_OK,
                [](D& s, A& a) { return s.d.identity->get_Revision(a.Text(0)); }),
      component("get_Vendor", kExempt, kVal, O::kText, S_OK,
                [](D& s, A& a) { return s.d.component->get_Vendor(a.Text(0)); }),
      identity("get_InstrumentManufacturer", 0, kVal, O::kText, S_OK,
               [](D& s, A& a) { return s.d.identity->get_InstrumentManufacturer(a.Text(0)); }),
      identity("get_InstrumentModel", 0, kVal, O::kText, S_OK,
               [](D& s, A& a) { return s.d.identity->get_InstrumentModel(a.Text(0)); }),
      identity("get_InstrumentFirmwareRevision", 0, kVal, O::kText, S_OK,
               [](D& s, A& a) { return s.d.identity->get_InstrumentFirmwareRevision(a.Text(0)); }),
      identity("get_Identifier", kExempt, kVal, O::kText, S_OK,
               [](D& s, A& a) { return s.d.identity->get_Identifier(a.Text(0)); }),
      identity("get_SupportedInstrumentModels", kExempt, kVal, O::kText, S_OK,
               [](D& s, A& a) { return s.d.identity->get_SupportedInstrumentModels(a.Text(0)); }),
      identity("get_SpecificationMajorVersion", kExempt, kVal, O::kNumber, S_OK,
               [](D& s, A& a) { return s.d.identity->get_SpecificationMajorVersion(a.Number(0)); }),
      identity("get_SpecificationMinorVersion", kExempt, kVal, O::kNumber, S_OK,
               [](D& s, A& a) { return s.d.identity->get_SpecificationMinorVersion(a.Number(0)); }),
      identity("get_GroupCapabilities", 0, kVal, O::kText, S_OK,
               [](D& s, A& a) { return s.d.identity->get_GroupCapabilities(a.Text(0)); }),
      // IIviDriverUtility
      utility("Reset", 0, kNone, O::kNone, S_OK, [](D& s, A&) { return s.d.utility->Reset(); }),
      utility("ResetWithDefaults", 0, kNone, O::kNone, S_OK,
              [](D& s, A&) { return s.d.utility->ResetWithDefaults(); }),
      utility("Disable", 0, kNone, O::kNone, S_OK, [](D& s, A&) { return s.d.utility->Disable(); }),
      utility("SelfTest", kTextInOut, {"TestResult", "TestMessage"}, O::kNone, S_OK,
              [](D& s, A& a) { return s.d.utility->SelfTest(a.Number(0), a.Text(1)); }),
      utility("ErrorQuery", kTextInOut, {"ErrorCode", "ErrorMessage"}, O::kNone, S_OK,
              [](D& s, A& a) { return s.d.utility->ErrorQuery(a.Number(0), a.Text(1)); }),
      utility("LockObject", 0, kNone, O::kNone, kMethodNotSupported,
              [](D& s, A&) { return s.d.utility->LockObject(); }),
      utility("UnlockObject", 0, kNone, O::kNone, kMethodNotSupported,
              [](D& s, A&) { return s.d.utility->UnlockObject(); }),
      // IQORBRTDSimulatorChannels
      channels("get_Count", 0, kVal, O::kNumber, S_OK,
               [](D& s, A& a) { return s.d.channels->get_Count(a.Number(0)); }),
      channels("get_Name", 0, kVal, O::kText, S_OK,
               [](D& s, A& a) { return s.d.channels->get_Name(1, a.Text(0)); }),
      channels("get_Item", 0, kVal, O::kObject, S_OK,
               [](D& s, A& a) {
                 // The index 0 counts the arguments listed as nullable, not the method's
                 // parameters: the channel name comes first in the call, but val is the only name
                 // in the list. get_Name and the card getters that take a channel name follow the
                 // same rule.
                 return s.d.channels->get_Item(Text(L"CH1"), a.Object<IQORBRTDSimulatorChannel>(0));
               }),
      // IQORBRTDSimulatorPlatform
      platform("CloseLogFile", 0, kNone, O::kNone, S_OK,
               [](D& s, A&) { return s.d.platform->CloseLogFile(); }),
      platform("OpenLogFile", 0, kNone, O::kNone, S_OK,
               [](D& s, A&) {
                 wchar_t folder[MAX_PATH];
                 GetTempPathW(MAX_PATH, folder);
                 const std::wstring path = std::wstring(folder) + L"com_bodies_call.log";
                 // Kept in a variable because this result is the one the row is about. The two
                 // cleanup calls run whether or not the file was opened, and their results are
                 // dropped.
                 const HRESULT hr = s.d.platform->OpenLogFile(Text(path.c_str()), Text(L"w"));
                 // Close before deleting: Windows normally refuses to delete a file that is still
                 // open without delete sharing, and the log would stay in the temp folder.
                 s.d.platform->CloseLogFile();
                 DeleteFileW(path.c_str());
                 return hr;
               }),
      platform("get_SerialNumber", kReadsCard, kVal, O::kText, S_OK,
               [](D& s, A& a) { return s.d.platform->get_SerialNumber(a.Text(0)); }),
      // IQORBRTDSimulatorTrigger
      trigger("SendSoftwareTrigger", 0, kNone, O::kNone, S_OK,
              [](D& s, A&) { return s.d.trigger->SendSoftwareTrigger(); }),
      trigger("get_TriggerInput", kReadsCard, kVal, O::kNumber, S_OK,
              [](D& s, A& a) {
                // Enum outputs are listed as kNumber, so Untouched and Cleared look at the number
                // slot for them. There is no separate Output kind for enums.
                return s.d.trigger->get_TriggerInput(a.Enum<QORBRTDSimulatorTriggerInputEnum>(0));
              }),
      trigger(
          "put_TriggerInput", 0, kNone, O::kNone, S_OK,
          [](D& s, A&) { return s.d.trigger->put_TriggerInput(QORBRTDSimulatorTriggerInputBPL3); }),
      trigger("get_TriggerOutput", kReadsCard, kVal, O::kNumber, S_OK,
              [](D& s, A& a) {
                return s.d.trigger->get_TriggerOutput(a.Enum<QORBRTDSimulatorTriggerOutputEnum>(0));
              }),
      trigger("put_TriggerOutput", 0, kNone, O::kNone, S_OK,
              [](D& s, A&) {
                // As in the other put_ rows, the value is a fixed one passed by value. There is no
                // pointer to make null and no output to examine, hence kNone in both places.
                return s.d.trigger->put_TriggerOutput(QORBRTDSimulatorTriggerOutputFrontpanel);
              }),
      trigger("get_TriggerOutputReferenceChannel", kReadsCard, kVal, O::kText, S_OK,
              [](D& s, A& a) { return s.d.trigger->get_TriggerOutputReferenceChannel(a.Text(0)); }),
      trigger(
          "put_TriggerOutputReferenceChannel", 0, kNone, O::kNone, S_OK,
          [](D& s, A&) { return s.d.trigger->put_TriggerOutputReferenceChannel(Text(L"CH2")); }),
      // IQORBRTDSimulatorCalibration
      calibration("Load", 0, kNone, O::kNone, S_OK,
                  [](D& s, A&) { return s.d.calibration->Load(1); }),
      calibration("Save", 0, kNone, O::kNone, S_OK,
                  [](D& s, A&) { return s.d.calibration->Save(1, 4321); }),
      calibration("Read", 0, {"Value"}, O::kNone, S_OK,
                  [](D& s, A& a) {
                    // Only Value is an output; the channel and the constant are fixed inputs.
                    // Since the Output kind is kNone, the number that arrives in the real slot is
                    // not examined, just freed of any further use with the CallArgs.
                    return s.d.calibration->Read(
                        Text(L"CH1"), QORBRTDSimulatorCalibrationConstantDate, a.Real(0));
                  }),
      calibration("Write", 0, kNone, O::kNone, S_OK,
                  [](D& s, A&) {
                    // Uses the same channel and constant as the Read row. A row holds an expected
                    // HRESULT but no expected value, so nothing here checks that 2.5 can be read
                    // back.
                    return s.d.calibration->Write(Text(L"CH1"),
                                                  QORBRTDSimulatorCalibrationConstantDate, 2.5);
                  }),
      calibration("ReadFile", kTextInOut, {"String"}, O::kNone, S_OK,
                  [](D& s, A& a) { return s.d.calibration->ReadFile(1, a.Text(0)); }),
      calibration(
          "WriteFile", 0, kNone, O::kNone, S_OK,
          [](D& s, A&) { return s.d.calibration->WriteFile(1, 4321, Text(L"calibration data")); }),
      calibration("get_CalMode", kReadsCard, kVal, O::kFlag, S_OK,
                  [](D& s, A& a) { return s.d.calibration->get_CalMode(a.Flag(0)); }),
      calibration("put_CalMode", 0, kNone, O::kNone, S_OK,
                  [](D& s, A&) { return s.d.calibration->put_CalMode(VARIANT_TRUE); }),
      calibration("get_Card", kExempt, kVal, O::kObject, S_OK,
                  [](D& s, A& a) {
                    // The card rows below do not use the pointer fetched here. They go through
                    // s.d.card, which has to be filled in before they run.
                    return s.d.calibration->get_Card(a.Object<IQORBRTDSimulatorCalibrationCard>(0));
                  }),
      // IQORBRTDSimulatorCalibrationCard
      card("get_BackplaneConnectionEnabled", kReadsCard, kVal, O::kFlag, S_OK,
           [](D& s, A& a) { return s.d.card->get_BackplaneConnectionEnabled(a.Flag(0)); }),
      card("put_BackplaneConnectionEnabled", 0, kNone, O::kNone, S_OK,
           [](D& s, A&) { return s.d.card->put_BackplaneConnectionEnabled(VARIANT_FALSE); }),
      card("get_BackplaneConnectionChannel", kReadsCard, kVal, O::kText, S_OK,
           [](D& s, A& a) { return s.d.card->get_BackplaneConnectionChannel(a.Text(0)); }),
      card("put_BackplaneConnectionChannel", 0, kNone, O::kNone, S_OK,
           [](D& s, A&) { return s.d.card->put_BackplaneConnectionChannel(Text(L"CH3")); }),
      card("get_RawDac", kReadsCard, kVal, O::kNumber, S_OK,
           [](D& s, A& a) { return s.d.card->get_RawDac(Text(L"CH1"), a.Number(0)); }),
      card("put_RawDac", 0, kNone, O::kNone, S_OK,
           [](D& s, A&) { return s.d.card->put_RawDac(Text(L"CH1"), 100); }),
      card("get_RawDigipot", kReadsCard, kVal, O::kNumber, S_OK,
           [](D& s, A& a) { return s.d.card->get_RawDigipot(Text(L"CH1"), a.Number(0)); }),
      card("put_RawDigipot", 0, kNone, O::kNone, S_OK,
           [](D& s, A&) { return s.d.card->put_RawDigipot(Text(L"CH1"), 7); }),
      card("get_VoltageGain", kReadsCard, kVal, O::kNumber, S_OK,
           [](D& s, A& a) {
             // Reads the gain into the number slot, like the other enum getters.
             return s.d.card->get_VoltageGain(Text(L"CH1"),
                                              a.Enum<QORBRTDSimulatorCalibrationGainEnum>(0));
           }),
      card("put_VoltageGain", 0, kNone, O::kNone, S_OK,
           [](D& s, A&) {
             return s.d.card->put_VoltageGain(Text(L"CH1"), QORBRTDSimulatorCalibrationGainx10);
           }),
      card("get_CurrentGain", kReadsCard, kVal, O::kNumber, S_OK,
           [](D& s, A& a) {
             return s.d.card->get_CurrentGain(Text(L"CH1"),
                                              a.Enum<QORBRTDSimulatorCalibrationGainEnum>(0));
           }),
      card("put_CurrentGain", 0, kNone, O::kNone, S_OK,
           [](D& s, A&) {
             return s.d.card->put_CurrentGain(Text(L"CH1"), QORBRTDSimulatorCalibrationGainx1);
           }),
      card("get_RawVoltage", kReadsCard, kVal, O::kNumber, S_OK,
           [](D& s, A& a) { return s.d.card->get_RawVoltage(Text(L"CH1"), a.Number(0)); }),
      card("get_RawCurrent", kReadsCard, kVal, O::kNumber, S_OK,
           [](D& s, A& a) { return s.d.card->get_RawCurrent(Text(L"CH1"), a.Number(0)); }),
  };
  // The reference stays valid for the rest of the program, so callers may keep it or point at
  // single rows.
  return rows;
}

// Rows for the interfaces of one channel, called through s.c. The table is separate from the
// driver's and is built on its own first call, so using one does not build the other.
const std::vector<MethodRow>& ChannelRows() {
  using O = Output;
  const RowsOf<IQORBRTDSimulatorChannel> channel("IQORBRTDSimulatorChannel");
  const RowsOf<IQORBRTDSimulatorChannelPreset> preset("IQORBRTDSimulatorChannelPreset");
  const RowsOf<IQORBRTDSimulatorChannelRamp> ramp("IQORBRTDSimulatorChannelRamp");
  // GetPresetPoints is the one row here that expects a failure. It passes a.Array(0), the slot for
  // an array the method returns, whereas PutPresetPoints passes a.Points(0), the filled array from
  // the constructor. The latter is input, but it travels as a pointer to the array, so it can be
  // null and is listed as nullable.
  static const std::vector<MethodRow> rows = {
      // IQORBRTDSimulatorChannel
      channel("ConfigureTemperature", 0, kNone, O::kNone, S_OK,
              [](D& s, A&) {
                // Both arguments are enum values passed by value, so the row has no nullable
                // names.
                return s.c.channel->ConfigureTemperature(QORBRTDSimulatorRTDTypePT500_392,
                                                         QORBRTDSimulatorEUConversionKelvin);
              }),
      channel("GetCoefficients", 0, {"RTD"}, O::kNone, S_OK,
              [](D& s, A& a) { return s.c.channel->GetCoefficients(a.Array(0)); }),
      channel("ResetOverCurrent", 0, kNone, O::kNone, S_OK,
              [](D& s, A&) { return s.c.channel->ResetOverCurrent(); }),
      channel("get_Enabled", kReadsCard, kVal, O::kFlag, S_OK,
              [](D& s, A& a) { return s.c.channel->get_Enabled(a.Flag(0)); }),
      channel("put_Enabled", 0, kNone, O::kNone, S_OK,
              [](D& s, A&) { return s.c.channel->put_Enabled(VARIANT_TRUE); }),
      channel("get_EUConversion", kReadsCard, kVal, O::kNumber, S_OK,
              [](D& s, A& a) {
                return s.c.channel->get_EUConversion(a.Enum<QORBRTDSimulatorEUConversionEnum>(0));
              }),
      channel("put_EUConversion", 0, kNone, O::kNone, S_OK,
              [](D& s, A&) {
                return s.c.channel->put_EUConversion(QORBRTDSimulatorEUConversionDegreeF);
              }),
      channel("get_LatchedOverCurrent", kReadsCard, kVal, O::kFlag, S_OK,
              [](D& s, A& a) { return s.c.channel->get_LatchedOverCurrent(a.Flag(0)); }),
      channel("get_MeasuredCurrent", kReadsCard, kVal, O::kReal, S_OK,
              [](D& s, A& a) { return s.c.channel->get_MeasuredCurrent(a.Real(0)); }),
      channel("get_MeasuredResistance", kReadsCard, kVal, O::kReal, S_OK,
              [](D& s, A& a) { return s.c.channel->get_MeasuredResistance(a.Real(0)); }),
      channel("get_Output", kReadsCard, kVal, O::kReal, S_OK,
              [](D& s, A& a) { return s.c.channel->get_Output(a.Real(0)); }),
      channel("put_Output", 0, kNone, O::kNone, S_OK,
              [](D& s, A&) { return s.c.channel->put_Output(123.5); }),
      channel("get_OverCurrent", kReadsCard, kVal, O::kFlag, S_OK,
              [](D& s, A& a) { return s.c.channel->get_OverCurrent(a.Flag(0)); }),
      channel("get_Preset", kExempt, kVal, O::kObject, S_OK,
              [](D& s, A& a) {
                // As with get_Card, the preset rows use s.c.preset and not the pointer obtained
                // here; the ramp rows likewise use s.c.ramp.
                return s.c.channel->get_Preset(a.Object<IQORBRTDSimulatorChannelPreset>(0));
              }),
      channel("get_RTDType", kReadsCard, kVal, O::kNumber, S_OK,
              [](D& s, A& a) {
                return s.c.channel->get_RTDType(a.Enum<QORBRTDSimulatorRTDTypeEnum>(0));
              }),
      channel("put_RTDType", 0, kNone, O::kNone, S_OK,
              [](D& s, A&) { return s.c.channel->put_RTDType(QORBRTDSimulatorRTDTypeCU10); }),
      channel("get_Ramp", kExempt, kVal, O::kObject, S_OK,
              [](D& s, A& a) {
                return s.c.channel->get_Ramp(a.Object<IQORBRTDSimulatorChannelRamp>(0));
              }),
      // IQORBRTDSimulatorChannelPreset: reading the points back fails in simulation
      preset("GetPresetPoints", 0, {"PresetPoints"}, O::kNone, kDriverError,
             [](D& s, A& a) { return s.c.preset->GetPresetPoints(a.Array(0)); }),
      preset("PutPresetPoints", 0, {"PresetPoints"}, O::kNone, S_OK,
             [](D& s, A& a) { return s.c.preset->PutPresetPoints(a.Points(0)); }),
      preset("get_Mode", kReadsCard, kVal, O::kNumber, S_OK,
             [](D& s, A& a) {
               // The driver's table has a get_Mode and a put_Mode too. A method name alone does
               // not identify a row; use it together with the interface name.
               return s.c.preset->get_Mode(a.Enum<QORBRTDSimulatorPresetModeEnum>(0));
             }),
      preset("put_Mode", 0, kNone, O::kNone, S_OK,
             [](D& s, A&) { return s.c.preset->put_Mode(QORBRTDSimulatorPresetModeEnd); }),
      // IQORBRTDSimulatorChannelRamp
      ramp("Configure", 0, kNone, O::kNone, S_OK,
           [](D& s, A&) { return s.c.ramp->Configure(200.0, 2.0, 150.0); }),
      ramp("get_EndResistance", kReadsCard, kVal, O::kReal, S_OK,
           [](D& s, A& a) { return s.c.ramp->get_EndResistance(a.Real(0)); }),
      ramp("put_EndResistance", 0, kNone, O::kNone, S_OK,
           [](D& s, A&) { return s.c.ramp->put_EndResistance(300.0); }),
      ramp("get_RampTime", kReadsCard, kVal, O::kReal, S_OK,
           [](D& s, A& a) { return s.c.ramp->get_RampTime(a.Real(0)); }),
      ramp("put_RampTime", 0, kNone, O::kNone, S_OK,
           [](D& s, A&) { return s.c.ramp->put_RampTime(0.5); }),
      ramp("get_TriggerOutputLevel", kReadsCard, kVal, O::kReal, S_OK,
           [](D& s, A& a) { return s.c.ramp->get_TriggerOutputLevel(a.Real(0)); }),
      ramp("put_TriggerOutputLevel", 0, kNone, O::kNone, S_OK,
           [](D& s, A&) { return s.c.ramp->put_TriggerOutputLevel(4.5); }),
  };
  // Returned by reference for the same reason as the driver's table: the rows are never changed
  // after they are built, so there is no need to copy them.
  return rows;
}

}  // namespace com_bodies
