// Every method of the driver object in one table, run through COM in simulation and
// against the emulated card: the implementation operation it reaches (as the layer's
// call log names it, with the arguments converted), its result, and its outputs as
// the client reads them. Methods that the framework answers leave no call-log line.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "tests/wine/com_bodies/driver_session.h"
#include "platform/com_support/com_bstr.h"

namespace driver_class {
namespace {

// The cast is needed because the hexadecimal literal does not fit a signed 32-bit value and
// HRESULT is signed.
constexpr HRESULT kSpecificDriverError = static_cast<HRESULT>(0x80044001);
constexpr HRESULT kNotSupported = static_cast<HRESULT>(0x80047011);
constexpr long kPassword = 4251;  // the emulated card's password of calibration set 0
constexpr const char* kDescription =
    "Software driver to interface with Norvane Instruments Tavelin RTDSimulator instruments";

// A calibration file as the card gave it, with another calibration date.
std::string Redated(const std::string& file) {
  // Works on a copy, so the caller's text is left as it was. Both dates are 13 characters long,
  // which keeps everything behind them at its place. A text without the old date, such as an empty
  // one, comes back unchanged.
  std::string text = file;
  const std::size_t at = text.find("Date=20260101");
  if (at != std::string::npos) text.replace(at, 13, "Date=20261231");
  return text;
}

// The test parameter, which also tells a check which of two expected values applies. Being scoped,
// its kSimulated does not clash with the option text of the same name that Options returns.
enum class Where { kSimulated, kCard };

// One call with everything expected of it. The call is stored as a closure and made only when Run
// reaches the row, so it sees the state and the output variables as the rows before it left them.
struct Row {
  const char* method;  // interface and method, for the failure message
  std::function<HRESULT()> call;
  std::string logged;                // part of the call-log line it writes; empty: none
  HRESULT simulated;                 // its result in simulation
  HRESULT onCard;                    // and against the card
  std::function<void(Where)> check;  // what the client reads back
};

// The interfaces a client finds on the driver object under test.
class AdaptorTable : public ::testing::TestWithParam<Where>,
                     protected com_bodies::DriverInterfaces {
 protected:
  // Gets every interface from the one driver object, then opens and closes a first session just to
  // start the log. The table can therefore begin with Initialize on a closed driver and still find
  // that call in the log. A fatal failure here skips the test body, but TearDown still runs.
  void SetUp() override {
    driver = NewDriver();
    ASSERT_TRUE(driver);
    operation = As<IIviDriverOperation>(driver.Get());
    identity = As<IIviDriverIdentity>(driver.Get());
    component = As<IIviComponentIdentity>(driver.Get());
    utility = As<IIviDriverUtility>(driver.Get());
    channels = As<IQORBRTDSimulatorChannels>(driver.Get());
    platform = As<IQORBRTDSimulatorPlatform>(driver.Get());
    trigger = As<IQORBRTDSimulatorTrigger>(driver.Get());
    calibration = As<IQORBRTDSimulatorCalibration>(driver.Get());
    card = As<IQORBRTDSimulatorCalibrationCard>(driver.Get());
    // The log opens on a first session and stays open across Close and Initialize.
    ASSERT_EQ(S_OK, Open());
    // Mode "w" is for this first opening. The OpenLogFile row further down uses "a" instead, so
    // that the text Run has already counted stays in front of the new lines.
    ASSERT_EQ(S_OK, platform->OpenLogFile(Text(log.Path()), Text("w")));
    ASSERT_EQ(S_OK, driver->Close());
  }
  void TearDown() override {
    // The pointer is tested because TearDown also runs when NewDriver gave nothing. The session
    // has to end here: mainframe is a member of this class and is destroyed before the base class
    // that holds the interface pointers.
    if (driver) driver->Close();  // a row that failed may have left it open
  }

  // The one place where the parameter is turned into a yes or no. The resource, the options and
  // the expected result column all follow from it.
  bool OnCard() const { return GetParam() == Where::kCard; }
  // Simulation opens with an empty resource name, which is also what get_IoResourceDescriptor must
  // then return.
  std::string Resource() const { return OnCard() ? mainframe.Resource() : ""; }
  std::string Options() const { return OnCard() ? mainframe.Options() : kSimulated; }
  // Shared by SetUp and the Initialize row, so both sessions are opened with the same resource and
  // options.
  HRESULT Open() { return Initialize(driver.Get(), Resource(), Options()); }

  // A BSTR argument that lives until the test ends.
  BSTR Text(const std::string& text) {
    // The vector owns the string and the caller gets only a borrowed pointer, which it must not
    // free. A call with two texts, such as OpenLogFile, adds two entries, so neither argument
    // replaces the other.
    arguments.push_back(ComBstr::FromNarrow(text, CP_ACP));
    return arguments.back().Get();
  }

  // Runs the rows strictly in order. For each one it makes the call, compares the result with the
  // column for this run, looks at the log text added since the row before, and finally lets the
  // check read the outputs. Failures are non-fatal, so one bad row does not hide the rest, though
  // later rows may then fail as a consequence.
  void Run(const std::vector<Row>& rows) {
    // Starts behind what SetUp logged. Otherwise the lines of the first session could satisfy the
    // Initialize row.
    std::size_t seen = log.Read().size();
    for (const Row& row : rows) {
      SCOPED_TRACE(row.method);
      const HRESULT hr = row.call();
      // The result is printed in hexadecimal on failure, the form in which HRESULT values are
      // usually written.
      EXPECT_EQ(hr, OnCard() ? row.onCard : row.simulated) << std::hex << hr;
      TakeError();
      // The whole file is read again after each call, so a line must have reached the file by the
      // time the call returns, not only when the log is closed.
      const std::string text = log.Read();
      // substr throws when its start lies beyond the end. The smaller of the two positions turns a
      // log that became shorter into an empty piece, and the row then fails with a normal message.
      const std::string written = text.substr(std::min(seen, text.size()));
      seen = text.size();
      // For a row without a log line only the "Function call:" marker is forbidden, so other text
      // may appear. For the other rows a part of the line is enough: "accessMode = a" does not
      // have to name the method.
      if (row.logged.empty()) {
        EXPECT_EQ(written.find("Function call:"), std::string::npos) << written;
      } else {
        EXPECT_NE(written.find(row.logged), std::string::npos)
            << "expected '" << row.logged << "' in:\n"
            << written;
      }
      // Outputs are read only after success; a row without a check holds an empty function. The
      // check runs after seen has moved on, so a call that logs from inside a check would have its
      // line counted for the next row. The get_Item check repeats a call that logs nothing, and
      // the check that asks get_Initialized belongs to the last row.
      if (row.check && SUCCEEDED(hr)) row.check(GetParam());
    }
  }

  // Supplies the emulated card together with the resource name and options that lead to it. The
  // test changes the card through this member before the first row opens its session.
  Mainframe mainframe;
  // Declared before the tests use it as both the driver's log path and the source of Run's
  // comparisons, so the two always mean the same file.
  TempFile log{"adaptors"};
  std::vector<ComBstr> arguments;

  // Outputs, cleared by each method's entry body.
  VARIANT_BOOL flag = VARIANT_FALSE;
  // Shared by all rows that return a long. Each check has to run straight after its own call,
  // before a later row writes here again.
  long number = 0;
  double real = 0;
  ComBstr text;
};

// The same object behind an interface a property handed out.
template <class I>
std::function<void(Where)> SameObject(IUnknown* object, ComPtr<I>* face) {
  // Keeps the address of the pointer, not its value: the table is built before any call is made,
  // and the property fills the pointer only when its row runs.
  return [object, face](Where) {
    // COM promises one fixed address per object only for IUnknown. Pointers to two other
    // interfaces of the same object may differ, so both sides are queried before they are
    // compared.
    ComPtr<IUnknown> a = As<IUnknown>(object);
    ComPtr<IUnknown> b = As<IUnknown>(face->Get());
    EXPECT_EQ(a.Get(), b.Get());
  };
}

// The rows form one session from Initialize to Close and depend on their order. Getters read what
// the setters above them stored, the refused Initiate needs the resistance mode set before it, and
// ErrorQuery needs the refusals. A new row therefore belongs beside its setter, and must not
// change state on which later rows rely.
TEST_P(AdaptorTable, EveryMethodReachesItsOperationAndConvertsBothWays) {
  const bool onCard = OnCard();
  const std::string resource = Resource();
  // Used to look at the card directly, past the driver. The checks follow this pointer only in the
  // run against the card.
  emu::RtdCardModel* model = mainframe.card.get();
  // The option string as the layer must receive it: simulation and status query are written out
  // first, and the DriverSetup part comes last. Only the simulated run names a module in slot 1;
  // the card is addressed by slots=(3).
  const std::string handedDown =
      onCard ? "Simulate=False,QueryInstrStatus=False, DriverSetup = slots=(3)"
             : "Simulate=True,QueryInstrStatus=False, DriverSetup = slots=(1=rtd)";
  if (onCard) {
    // The state array counts from 0, so index 1 is the channel that clients call CH2. The two
    // values come back near the end of the table, where get_RawVoltage expects 321 and
    // get_RawCurrent expects -12.
    mainframe.card->Modify([](emu::RtdCard& c) {
      c.state.channels[1].rawVoltage = 321;
      c.state.channels[1].rawCurrent = -12;
    });
    // These three settings give the card answers that simulation does not have, so the serial
    // number, self-test and firmware rows can tell the two sources apart.
    mainframe.card->SetSerial("SN-4711");
    mainframe.card->SetSelfTest(5, "relay 3 slow");
    mainframe.emulator->Mainframe().SetFirmware("fw 7.3");
  }
  // Hides the member of the same name, which is why the rows below write this->text when they pass
  // the output itself.
  auto text = [this] { return Narrow(this->text.Get()); };
  // The expected value is captured by value, because the factory has returned long before its
  // check runs. The flag is reached through this, and so is read at the time of the check and not
  // when the table is built.
  auto isTrue = [this](bool expected) {
    return [this, expected](Where) { EXPECT_EQ(flag, expected ? VARIANT_TRUE : VARIANT_FALSE); };
  };
  // Takes one expected text for each kind of run and picks between them when the check is called.
  // The reference to the local text function stays valid because the rows are also run inside this
  // test body.
  auto textIs = [&text](const std::string& simulated, const std::string& fromCard) {
    return [&text, simulated, fromCard](Where where) {
      EXPECT_EQ(text(), where == Where::kCard ? fromCard : simulated);
    };
  };
  // The numeric counterpart: numberIs(0, 25) expects 0 in simulation and 25 from the card, which
  // shows that simulation does not hand back the delay put before.
  auto numberIs = [this](long simulated, long fromCard) {
    return [this, simulated, fromCard](Where where) {
      EXPECT_EQ(number, where == Where::kCard ? fromCard : simulated);
    };
  };
  // The closures capture these variables by reference, so they must be declared before the table
  // and live until Run returns. Each handed-out interface has a pointer of its own, separate from
  // the fixture's queried ones.
  ComPtr<IIviDriverOperation> gotOperation;
  ComPtr<IIviDriverIdentity> gotIdentity;
  ComPtr<IIviDriverUtility> gotUtility;
  ComPtr<IQORBRTDSimulatorChannels> gotChannels;
  ComPtr<IQORBRTDSimulatorPlatform> gotPlatform;
  ComPtr<IQORBRTDSimulatorTrigger> gotTrigger;
  ComPtr<IQORBRTDSimulatorCalibration> gotCalibration;
  ComPtr<IQORBRTDSimulatorCalibrationCard> gotCard;
  ComPtr<IQORBRTDSimulatorChannel> gotChannel;
  QORBRTDSimulatorModeEnum mode{};
  QORBRTDSimulatorTriggerInputEnum input{};
  QORBRTDSimulatorTriggerOutputEnum output{};
  QORBRTDSimulatorCalibrationGainEnum gain{};
  // Starts at a value that neither run expects, so the 0 of a simulated SelfTest shows that the
  // number was really written.
  long testResult = -1;
  // The opposite case: a simulated Read must leave this value alone. It is neither 0 nor the 1.25
  // written to the card, so either of those would be noticed.
  double constant = -1.5;
  // [in, out] strings: the caller's earlier text is released when the new one is stored.
  BSTR message = SysAllocString(L"earlier text");
  BSTR file = SysAllocString(L"earlier file");
  // The identity against which the handed-out interfaces are compared. It is a borrowed pointer,
  // valid as long as the fixture holds the driver.
  IUnknown* object = driver.Get();

  // Expected texts and results are fixed while the table is built, whereas the calls and checks
  // run later. Anything that an earlier row produces must therefore be read inside a closure and
  // not in the expected columns.
  const std::vector<Row> rows = {
      // --- IIviDriver ---
      {"Initialize", [&] { return Open(); },
       "ImpInherent::Initialize    resourceName = " + resource +
           ", idQuery = false, reset = false, optionString = " + handedDown,
       S_OK, S_OK, nullptr},
      {"get_Initialized", [&] { return driver->get_Initialized(&flag); },
       "ImpInherent::get_Initialized", S_OK, S_OK, isTrue(true)},
      {"get_DriverOperation", [&] { return driver->get_DriverOperation(gotOperation.Out()); }, "",
       S_OK, S_OK, SameObject(object, &gotOperation)},
      {"get_Identity", [&] { return driver->get_Identity(gotIdentity.Out()); }, "", S_OK, S_OK,
       SameObject(object, &gotIdentity)},
      {"get_Utility", [&] { return driver->get_Utility(gotUtility.Out()); }, "", S_OK, S_OK,
       SameObject(object, &gotUtility)},

      // --- IIviDriverOperation ---
      {"get_LogicalName", [&] { return operation->get_LogicalName(this->text.Out()); },
       "ImpInherentCapabilityDriverOperation::get_LogicalName", S_OK, S_OK, textIs("", "")},
      {"get_IoResourceDescriptor",
       [&] { return operation->get_IoResourceDescriptor(this->text.Out()); },
       "ImpInherentCapabilityDriverOperation::get_IoResourceDescriptor", S_OK, S_OK,
       textIs("", resource)},
      {"get_DriverSetup", [&] { return operation->get_DriverSetup(this->text.Out()); },
       "ImpInherentCapabilityDriverOperation::get_DriverSetup", S_OK, S_OK,
       textIs("slots=(1=rtd)", "slots=(3)")},
      {"put_Cache", [&] { return operation->put_Cache(VARIANT_FALSE); },
       "ImpInherentCapabilityDriverOperation::put_Cache    val = false", S_OK, S_OK, nullptr},
      {"get_Cache", [&] { return operation->get_Cache(&flag); },
       "ImpInherentCapabilityDriverOperation::get_Cache", S_OK, S_OK, isTrue(false)},
      // Any nonzero VARIANT_BOOL is true.
      {"put_Cache 1", [&] { return operation->put_Cache(1); },
       "ImpInherentCapabilityDriverOperation::put_Cache    val = true", S_OK, S_OK, nullptr},
      {"get_Cache again", [&] { return operation->get_Cache(&flag); },
       "ImpInherentCapabilityDriverOperation::get_Cache", S_OK, S_OK, isTrue(true)},
      {"put_InterchangeCheck", [&] { return operation->put_InterchangeCheck(VARIANT_FALSE); },
       "ImpInherentCapabilityDriverOperation::put_InterchangeCheck    val = false", S_OK, S_OK,
       nullptr},
      {"get_InterchangeCheck", [&] { return operation->get_InterchangeCheck(&flag); },
       "ImpInherentCapabilityDriverOperation::get_InterchangeCheck", S_OK, S_OK, isTrue(false)},
      {"put_QueryInstrumentStatus",
       [&] { return operation->put_QueryInstrumentStatus(VARIANT_FALSE); },
       "ImpInherentCapabilityDriverOperation::put_QueryInstrumentStatus    val = false", S_OK, S_OK,
       nullptr},
      {"get_QueryInstrumentStatus", [&] { return operation->get_QueryInstrumentStatus(&flag); },
       "ImpInherentCapabilityDriverOperation::get_QueryInstrumentStatus", S_OK, S_OK,
       isTrue(false)},
      {"put_RangeCheck", [&] { return operation->put_RangeCheck(VARIANT_FALSE); },
       "ImpInherentCapabilityDriverOperation::put_RangeCheck    val = false", S_OK, S_OK, nullptr},
      {"get_RangeCheck", [&] { return operation->get_RangeCheck(&flag); },
       "ImpInherentCapabilityDriverOperation::get_RangeCheck", S_OK, S_OK, isTrue(false)},
      {"put_RecordCoercions", [&] { return operation->put_RecordCoercions(VARIANT_TRUE); },
       "ImpInherentCapabilityDriverOperation::put_RecordCoercions    val = true", S_OK, S_OK,
       nullptr},
      {"get_RecordCoercions", [&] { return operation->get_RecordCoercions(&flag); },
       "ImpInherentCapabilityDriverOperation::get_RecordCoercions", S_OK, S_OK, isTrue(true)},
      {"put_Simulate",
       [&] { return operation->put_Simulate(onCard ? VARIANT_FALSE : VARIANT_TRUE); },
       std::string("ImpRTDSimulatorInherentDriverOperation::put_Simulate    val = ") +
           (onCard ? "false" : "true"),
       S_OK, S_OK, nullptr},
      {"get_Simulate", [&] { return operation->get_Simulate(&flag); },
       "ImpInherentCapabilityDriverOperation::get_Simulate", S_OK, S_OK,
       [&](Where where) { EXPECT_EQ(flag, where == Where::kCard ? VARIANT_FALSE : VARIANT_TRUE); }},
      {"InvalidateAllAttributes", [&] { return operation->InvalidateAllAttributes(); },
       "ImpInherentCapabilityDriverOperation::InvalidateAllAttributes", S_OK, S_OK, nullptr},
      {"ClearInterchangeWarnings", [&] { return operation->ClearInterchangeWarnings(); },
       "ImpInherentCapabilityDriverOperation::ClearInterchangeWarnings", S_OK, S_OK, nullptr},
      {"GetNextInterchangeWarning",
       [&] { return operation->GetNextInterchangeWarning(this->text.Out()); },
       "ImpInherentCapabilityDriverOperation::GetNextInterchangeWarning", S_OK, S_OK,
       textIs("", "")},
      {"ResetInterchangeCheck", [&] { return operation->ResetInterchangeCheck(); },
       "ImpInherentCapabilityDriverOperation::ResetInterchangeCheck", S_OK, S_OK, nullptr},
      {"GetNextCoercionRecord", [&] { return operation->GetNextCoercionRecord(this->text.Out()); },
       "ImpInherentCapabilityDriverOperation::GetNextCoercionRecord", S_OK, S_OK, textIs("", "")},

      // --- IIviDriverIdentity and IIviComponentIdentity ---
      {"get_InstrumentManufacturer",
       [&] { return identity->get_InstrumentManufacturer(this->text.Out()); },
       "ImpInherentCapabilityIdentity::get_InstrumentManufacturer", S_OK, S_OK,
       textIs("Norvane Instruments Corporation", "Norvane Instruments Corporation")},
      {"get_InstrumentModel", [&] { return identity->get_InstrumentModel(this->text.Out()); },
       "ImpInherentCapabilityIdentity::get_InstrumentModel", S_OK, S_OK, nullptr},
      {"get_InstrumentFirmwareRevision",
       [&] { return identity->get_InstrumentFirmwareRevision(this->text.Out()); },
       "ImpInherentCapabilityIdentity::get_InstrumentFirmwareRevision", S_OK, S_OK,
       textIs("Not available while simulating", "fw 7.3")},
      {"get_Identifier", [&] { return identity->get_Identifier(this->text.Out()); },
       "ImpInherentCapabilityIdentity::get_Identifier", S_OK, S_OK, nullptr},
      {"get_SupportedInstrumentModels",
       [&] { return identity->get_SupportedInstrumentModels(this->text.Out()); },
       "ImpInherentCapabilityIdentity::get_SupportedInstrumentModels", S_OK, S_OK, nullptr},
      {"get_SpecificationMajorVersion",
       [&] { return identity->get_SpecificationMajorVersion(&number); },
       "ImpInherentCapabilityIdentity::get_SpecificationMajorVersion", S_OK, S_OK, numberIs(0, 0)},
      {"get_SpecificationMinorVersion",
       [&] { return identity->get_SpecificationMinorVersion(&number); },
       "ImpInherentCapabilityIdentity::get_SpecificationMinorVersion", S_OK, S_OK, numberIs(0, 0)},
      {"get_GroupCapabilities", [&] { return identity->get_GroupCapabilities(this->text.Out()); },
       "ImpInherentCapabilityIdentity::get_GroupCapabilities", S_OK, S_OK, textIs("", "")},
      {"get_Description", [&] { return component->get_Description(this->text.Out()); },
       "ImpInherentCapabilityIdentity::get_Description", S_OK, S_OK,
       textIs(kDescription, kDescription)},
      // The driver's own revision, from the framework.
      {"get_Revision", [&] { return component->get_Revision(this->text.Out()); }, "", S_OK, S_OK,
       textIs("3.13.11.0", "3.13.11.0")},
      {"get_Vendor", [&] { return component->get_Vendor(this->text.Out()); },
       "ImpInherentCapabilityIdentity::get_Vendor", S_OK, S_OK,
       textIs("Norvane Instruments Corporation", "Norvane Instruments Corporation")},

      // --- IQORBRTDSimulator and the channel collection ---
      {"get_BackplaneFailsafe", [&] { return driver->get_BackplaneFailsafe(&flag); },
       "ImpRTDSimulator::get_BackplaneFailsafe", S_OK, S_OK, isTrue(false)},
      {"put_Mode", [&] { return driver->put_Mode(QORBRTDSimulatorModeResistance); },
       "ImpRTDSimulator::put_Mode    Value = 1002", S_OK, S_OK,
       [&](Where where) {
         // Looking at the model proves that the value arrived at the card, which a good result and
         // a log line alone would not show.
         if (where == Where::kCard) {
           EXPECT_EQ(model->State().mode, emu::rtd::kModeResistance);
         }
       }},
      // Simulated int32 reads give 0.
      {"get_Mode", [&] { return driver->get_Mode(&mode); }, "ImpRTDSimulator::get_Mode", S_OK, S_OK,
       [&](Where where) {
         // In simulation the mode put one row earlier is not remembered, so 0 is expected even
         // after the resistance mode was set.
         EXPECT_EQ(mode, where == Where::kCard ? QORBRTDSimulatorModeResistance
                                               : static_cast<QORBRTDSimulatorModeEnum>(0));
       }},
      {"put_Delay", [&] { return driver->put_Delay(25); },
       "ImpRTDSimulator::put_Delay    Value = 25", S_OK, S_OK,
       [&](Where where) {
         // The model is checked here and the getter in the next row, so a fault in one direction
         // cannot be covered by the same fault in the other.
         if (where == Where::kCard) {
           EXPECT_EQ(model->State().delay, 25);
         }
       }},
      {"get_Delay", [&] { return driver->get_Delay(&number); }, "ImpRTDSimulator::get_Delay", S_OK,
       S_OK, numberIs(0, 25)},
      // The card refuses a run in resistance mode and an abort without one.
      {"Initiate", [&] { return driver->Initiate(); }, "ImpRTDSimulator::Initiate", S_OK,
       kSpecificDriverError, nullptr},
      {"Abort", [&] { return driver->Abort(); }, "ImpRTDSimulator::Abort", S_OK,
       kSpecificDriverError, nullptr},
      {"get_Channels", [&] { return driver->get_Channels(gotChannels.Out()); }, "", S_OK, S_OK,
       SameObject(object, &gotChannels)},
      {"get_Count", [&] { return channels->get_Count(&number); }, "", S_OK, S_OK, numberIs(8, 8)},
      {"get_Name", [&] { return channels->get_Name(3, this->text.Out()); }, "", S_OK, S_OK,
       textIs("CH3", "CH3")},
      {"get_Item", [&] { return channels->get_Item(Text("CH4"), gotChannel.Out()); }, "", S_OK,
       S_OK,
       [&](Where) {
         // Stops only this check when there is no channel; Run then goes on with the next row.
         ASSERT_TRUE(gotChannel);
         ComPtr<IQORBRTDSimulatorChannel> same;
         ASSERT_EQ(S_OK, channels->get_Item(Text("CH4"), same.Out()));
         // Asking twice for the same name must give the same interface pointer, not a new channel
         // object for each request.
         EXPECT_EQ(gotChannel.Get(), same.Get());
       }},

      // --- IQORBRTDSimulatorPlatform ---
      {"get_Platform", [&] { return driver->get_Platform(gotPlatform.Out()); }, "", S_OK, S_OK,
       SameObject(object, &gotPlatform)},
      {"get_SerialNumber", [&] { return platform->get_SerialNumber(this->text.Out()); },
       "ImpRTDSimulatorPlatform::get_SerialNumber", S_OK, S_OK,
       textIs("Not available in Simulation Mode", "SN-4711")},
      // The line of CloseLogFile is the last of the file; OpenLogFile's the first of the next.
      {"CloseLogFile", [&] { return platform->CloseLogFile(); },
       "ImpRTDSimulatorPlatform::CloseLogFile", S_OK, S_OK, nullptr},
      {"OpenLogFile", [&] { return platform->OpenLogFile(Text(log.Path()), Text("a")); },
       "accessMode = a", S_OK, S_OK, nullptr},

      // --- IQORBRTDSimulatorTrigger ---
      {"get_Trigger", [&] { return driver->get_Trigger(gotTrigger.Out()); }, "", S_OK, S_OK,
       SameObject(object, &gotTrigger)},
      {"put_TriggerInput",
       [&] { return trigger->put_TriggerInput(QORBRTDSimulatorTriggerInputBPL0); },
       "ImpRTDSimulatorTrigger::put_TriggerInput    value = 1002", S_OK, S_OK, nullptr},
      {"get_TriggerInput", [&] { return trigger->get_TriggerInput(&input); },
       "ImpRTDSimulatorTrigger::get_TriggerInput", S_OK, S_OK,
       [&](Where where) {
         // The card returns the input put before, logged as 1002, while simulation answers 0
         // whatever was put.
         EXPECT_EQ(input, where == Where::kCard ? QORBRTDSimulatorTriggerInputBPL0
                                                : static_cast<QORBRTDSimulatorTriggerInputEnum>(0));
       }},
      {"put_TriggerOutput",
       [&] { return trigger->put_TriggerOutput(QORBRTDSimulatorTriggerOutputBPL7); },
       "ImpRTDSimulatorTrigger::put_TriggerOutput    value = 1009", S_OK, S_OK, nullptr},
      {"get_TriggerOutput", [&] { return trigger->get_TriggerOutput(&output); },
       "ImpRTDSimulatorTrigger::get_TriggerOutput", S_OK, S_OK,
       [&](Where where) {
         // As with the input, only the card keeps the value, logged as 1009.
         EXPECT_EQ(output, where == Where::kCard
                               ? QORBRTDSimulatorTriggerOutputBPL7
                               : static_cast<QORBRTDSimulatorTriggerOutputEnum>(0));
       }},
      {"put_TriggerOutputReferenceChannel",
       [&] { return trigger->put_TriggerOutputReferenceChannel(Text("CH5")); },
       "ImpRTDSimulatorTrigger::put_TriggerOutputReferenceChannel    chRef = CH5", S_OK, S_OK,
       [&](Where where) {
         // The channel name is turned into a number on its way down: "CH5" is stored as 5 on the
         // card.
         if (where == Where::kCard) {
           EXPECT_EQ(model->State().triggerReferenceChannel, 5);
         }
       }},
      // A null BSTR is the empty text.
      {"put_TriggerOutputReferenceChannel null",
       [&] { return trigger->put_TriggerOutputReferenceChannel(nullptr); },
       "put_TriggerOutputReferenceChannel    chRef = \r\n", S_OK, S_OK, nullptr},
      {"put_TriggerOutputReferenceChannel CH5",
       [&] { return trigger->put_TriggerOutputReferenceChannel(Text("CH5")); },
       "ImpRTDSimulatorTrigger::put_TriggerOutputReferenceChannel    chRef = CH5", S_OK, S_OK,
       nullptr},
      {"get_TriggerOutputReferenceChannel",
       [&] { return trigger->get_TriggerOutputReferenceChannel(this->text.Out()); },
       "ImpRTDSimulatorTrigger::get_TriggerOutputReferenceChannel", S_OK, S_OK,
       textIs("CH0", "CH5")},
      // The card refuses a software trigger without a run.
      {"SendSoftwareTrigger", [&] { return trigger->SendSoftwareTrigger(); },
       "ImpRTDSimulatorTrigger::SendSoftwareTrigger", S_OK, kSpecificDriverError, nullptr},

      // --- IQORBRTDSimulatorCalibration ---
      {"get_Calibration", [&] { return driver->get_Calibration(gotCalibration.Out()); }, "", S_OK,
       S_OK, SameObject(object, &gotCalibration)},
      {"put_CalMode", [&] { return calibration->put_CalMode(VARIANT_TRUE); },
       "ImpRTDSimulatorCalibration::put_CalMode    mode = true", S_OK, S_OK, nullptr},
      {"get_CalMode", [&] { return calibration->get_CalMode(&flag); },
       "ImpRTDSimulatorCalibration::get_CalMode", S_OK, S_OK, isTrue(true)},
      {"Write",
       [&] {
         // Writes 1.25, which binary floating point holds exactly, so the checks can compare for
         // equality without a tolerance.
         return calibration->Write(Text("CH2"), QORBRTDSimulatorCalibrationConstantCurrentADCGain1x,
                                   1.25);
       },
       "ImpRTDSimulatorCalibration::Write    ChannelName = CH2", S_OK, S_OK,
       [&](Where where) {
         // The constant for the current ADC at gain 1x is the first entry of the channel's list.
         // Channel counts from 1 here, unlike the state array used at the start of the test.
         if (where == Where::kCard) {
           EXPECT_EQ(model->Channel(2).constants[0], 1.25);
         }
       }},
      // The caller's value stays in simulation; the card's constant replaces it.
      {"Read",
       [&] {
         // Passes the address of the variable that still holds -1.5, so the check can tell a value
         // that was left alone from one that was replaced.
         return calibration->Read(Text("CH2"), QORBRTDSimulatorCalibrationConstantCurrentADCGain1x,
                                  &constant);
       },
       "ImpRTDSimulatorCalibration::Read", S_OK, S_OK,
       [&](Where where) { EXPECT_EQ(constant, where == Where::kCard ? 1.25 : -1.5); }},
      // The caller's earlier string is released and replaced.
      {"ReadFile", [&] { return calibration->ReadFile(2, &file); },
       "ImpRTDSimulatorCalibration::ReadFile", S_OK, S_OK,
       [&](Where where) {
         // Searching backwards from position 0 can match only at the very start, so this asks
         // whether the text begins with the date line. The empty prefix used in simulation matches
         // any text, so nothing is required of the content there. The string read here is the one
         // that the WriteFile row changes and sends back.
         EXPECT_EQ(Narrow(file).rfind(where == Where::kCard ? "Date=20260101\n" : "", 0), 0u);
       }},
      {"WriteFile",
       [&] { return calibration->WriteFile(2, kPassword, Text(Redated(Narrow(file)))); },
       "ImpRTDSimulatorCalibration::WriteFile", S_OK, S_OK, nullptr},
      {"ReadFile again", [&] { return calibration->ReadFile(2, &file); },
       "ImpRTDSimulatorCalibration::ReadFile", S_OK, S_OK,
       [&](Where where) {
         // The new date shows that the file went to the card and came back. WriteFile could send
         // it because its closure builds the changed text only when the row runs, after the first
         // ReadFile had filled the variable.
         EXPECT_EQ(Narrow(file).rfind(where == Where::kCard ? "Date=20261231\n" : "", 0), 0u);
       }},
      {"Save", [&] { return calibration->Save(2, kPassword); }, "ImpRTDSimulatorCalibration::Save",
       S_OK, S_OK, nullptr},
      {"Load", [&] { return calibration->Load(2); }, "ImpRTDSimulatorCalibration::Load", S_OK, S_OK,
       nullptr},

      // --- IQORBRTDSimulatorCalibrationCard ---
      {"get_Card", [&] { return calibration->get_Card(gotCard.Out()); }, "", S_OK, S_OK,
       SameObject(object, &gotCard)},
      {"put_BackplaneConnectionEnabled",
       [&] { return card->put_BackplaneConnectionEnabled(VARIANT_TRUE); },
       "ImpRTDSimulatorCalibrationCard::put_BackplaneConnectionEnabled    enable = true", S_OK,
       S_OK,
       [&](Where where) {
         // Only the emulated card has a state to inspect; in simulation the result and the log
         // line are all that this row checks.
         if (where == Where::kCard) {
           EXPECT_TRUE(model->State().backplaneConnectionEnabled);
         }
       }},
      {"get_BackplaneConnectionEnabled",
       [&] { return card->get_BackplaneConnectionEnabled(&flag); },
       "ImpRTDSimulatorCalibrationCard::get_BackplaneConnectionEnabled", S_OK, S_OK, isTrue(true)},
      {"put_BackplaneConnectionChannel",
       [&] { return card->put_BackplaneConnectionChannel(Text("CH6")); },
       "ImpRTDSimulatorCalibrationCard::put_BackplaneConnectionChannel    channel = CH6", S_OK,
       S_OK, nullptr},
      {"get_BackplaneConnectionChannel",
       [&] { return card->get_BackplaneConnectionChannel(this->text.Out()); },
       "ImpRTDSimulatorCalibrationCard::get_BackplaneConnectionChannel", S_OK, S_OK,
       textIs("CH0", "CH6")},
      {"put_RawDac", [&] { return card->put_RawDac(Text("CH2"), 4095); },
       "ImpRTDSimulatorCalibrationCard::put_RawDac", S_OK, S_OK,
       [&](Where where) {
         // The setter's log text is matched by method name alone, so the channel and the value are
         // confirmed on the card: CH2 must hold 4095.
         if (where == Where::kCard) {
           EXPECT_EQ(model->Channel(2).rawDac, 4095);
         }
       }},
      // The raw reads give the client 0 in simulation.
      {"get_RawDac", [&] { return card->get_RawDac(Text("CH2"), &number); },
       "ImpRTDSimulatorCalibrationCard::get_RawDac", S_OK, S_OK, numberIs(0, 4095)},
      {"put_RawDigipot", [&] { return card->put_RawDigipot(Text("CH2"), 77); },
       "ImpRTDSimulatorCalibrationCard::put_RawDigipot", S_OK, S_OK, nullptr},
      {"get_RawDigipot", [&] { return card->get_RawDigipot(Text("CH2"), &number); },
       "ImpRTDSimulatorCalibrationCard::get_RawDigipot", S_OK, S_OK, numberIs(0, 77)},
      {"put_VoltageGain",
       [&] { return card->put_VoltageGain(Text("CH2"), QORBRTDSimulatorCalibrationGainx10); },
       "ImpRTDSimulatorCalibrationCard::put_VoltageGain", S_OK, S_OK, nullptr},
      {"get_VoltageGain", [&] { return card->get_VoltageGain(Text("CH2"), &gain); },
       "ImpRTDSimulatorCalibrationCard::get_VoltageGain", S_OK, S_OK,
       [&](Where where) {
         // Simulation gives 0 and not the gain put one row earlier, as for the other values read
         // back as integers.
         EXPECT_EQ(gain, where == Where::kCard
                             ? QORBRTDSimulatorCalibrationGainx10
                             : static_cast<QORBRTDSimulatorCalibrationGainEnum>(0));
       }},
      {"put_CurrentGain",
       [&] { return card->put_CurrentGain(Text("CH2"), QORBRTDSimulatorCalibrationGainx10); },
       "ImpRTDSimulatorCalibrationCard::put_CurrentGain", S_OK, S_OK, nullptr},
      {"get_CurrentGain", [&] { return card->get_CurrentGain(Text("CH2"), &gain); },
       "ImpRTDSimulatorCalibrationCard::get_CurrentGain", S_OK, S_OK,
       [&](Where where) {
         // The same output variable served the voltage gain and may still hold x10 from there,
         // which is also the value expected from the card here.
         EXPECT_EQ(gain, where == Where::kCard
                             ? QORBRTDSimulatorCalibrationGainx10
                             : static_cast<QORBRTDSimulatorCalibrationGainEnum>(0));
       }},
      {"get_RawVoltage", [&] { return card->get_RawVoltage(Text("CH2"), &number); },
       "ImpRTDSimulatorCalibrationCard::get_RawVoltage", S_OK, S_OK, numberIs(0, 321)},
      {"get_RawCurrent", [&] { return card->get_RawCurrent(Text("CH2"), &number); },
       "ImpRTDSimulatorCalibrationCard::get_RawCurrent", S_OK, S_OK, numberIs(0, -12)},

      // --- IIviDriverUtility ---
      // The previous message is released; the number and text come from the layer.
      {"SelfTest", [&] { return utility->SelfTest(&testResult, &message); },
       "ImpRTDSimulatorInherentCapabilityUtility::SelfTest", S_OK, S_OK,
       [&](Where where) {
         // The card's number 5 and its text are those set before the session began. Simulation has
         // to give 0 and its own success text, which also replaces the caller's first string.
         EXPECT_EQ(testResult, where == Where::kCard ? 5 : 0);
         EXPECT_EQ(Narrow(message), where == Where::kCard ? "relay 3 slow" : "Success.");
       }},
      // The card's refusals above are in the library's error queue, oldest first.
      {"ErrorQuery", [&] { return utility->ErrorQuery(&testResult, &message); },
       "ImpInherentCapabilityUtility::ErrorQuery", S_OK, S_OK,
       [&](Where where) {
         // The code has its top bit set and is negative as a long. Converted to 32 unsigned bits
         // it can be compared with the hexadecimal value as written.
         EXPECT_EQ(static_cast<std::uint32_t>(testResult),
                   where == Where::kCard ? 0x800B800Eu : 0u);
         // The wording of the message is left open. On the card it only has to differ from the
         // self-test text that the same variable held before the call.
         EXPECT_NE(Narrow(message), where == Where::kCard ? "relay 3 slow" : "earlier text");
       }},
      {"LockObject", [&] { return utility->LockObject(); }, "", kNotSupported, kNotSupported,
       nullptr},
      {"UnlockObject", [&] { return utility->UnlockObject(); }, "", kNotSupported, kNotSupported,
       nullptr},
      // Without simulation the framework asks for the I/O object, which the driver has not.
      {"Disable", [&] { return utility->Disable(); }, "", S_OK, kSpecificDriverError, nullptr},
      {"Reset", [&] { return utility->Reset(); }, "ImpRTDSimulatorInherentCapabilityUtility::Reset",
       S_OK, S_OK, nullptr},
      // Reset, then the options as Initialize left them go down again.
      {"ResetWithDefaults", [&] { return utility->ResetWithDefaults(); },
       "ImpInherentCapabilityDriverOperation::put_RecordCoercions    val = false", S_OK, S_OK,
       nullptr},

      {"Close", [&] { return driver->Close(); }, "ImpInherent::Close", S_OK, S_OK,
       [&](Where) {
         // A closed driver must still answer this question, with success and false, and not refuse
         // it for want of a session.
         ASSERT_EQ(S_OK, driver->get_Initialized(&flag));
         EXPECT_EQ(flag, VARIANT_FALSE);
       }},
  };
  // Everything above only describes the calls; they are made here, while all the captured locals
  // are still alive.
  Run(rows);
  // The driver may have replaced these strings several times, and the caller owns whichever is
  // stored last. They are freed after the run because the rows pass their addresses until then.
  SysFreeString(message);
  SysFreeString(file);
}

// Runs the whole table twice, each time with a new fixture, so nothing that the simulated session
// leaves behind reaches the one against the card.
INSTANTIATE_TEST_SUITE_P(InSimulationAndOnTheCard, AdaptorTable,
                         ::testing::Values(Where::kSimulated, Where::kCard),
                         [](const ::testing::TestParamInfo<Where>& info) {
                           // GoogleTest builds the test name from this text, so it has to be
                           // unique for each parameter and free of spaces.
                           return info.param == Where::kCard ? "Card" : "Simulated";
                         });

}  // namespace
}  // namespace driver_class
