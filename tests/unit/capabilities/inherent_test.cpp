// Session options, identity texts and the refusals every operation shares: outputs the
// caller must supply, and a session that is not initialized.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "access/status_codes.h"
#include "instrument/lib_inherent_capability_driver_operation.h"
#include "instrument/lib_inherent_capability_identity.h"
#include "instrument/lib_inherent_capability_utility.h"
#include "tests/unit/capabilities/capability_fixture.h"

namespace capabilities {
namespace {

// Checks what the driver root answers before it is initialized, while it is connected and after it
// is closed. The first test builds a bare root, and the others start from the fixture's connected
// one. Refusals arrive as exceptions, which StatusOf and MessageOf turn into a code or a text to
// compare, and the emulator's request record shows whether anything was sent. Tables of lambdas
// let one loop put the same question to many operations.
TEST(InherentBeforeInitialize, OptionsAnswerTheirDefaultsWhileSessionFactsNeedAConnection) {
  ImpRTDSimulator root;
  LibInherentCapabilityDriverOperation& options = *root.driverOperation;
  bool flag = false;
  std::string text = "x";
  EXPECT_EQ(0, options.get_Cache(&flag));
  EXPECT_TRUE(flag);
  EXPECT_EQ(0, options.get_RangeCheck(&flag));
  EXPECT_TRUE(flag);
  EXPECT_EQ(0, options.get_InterchangeCheck(&flag));
  EXPECT_FALSE(flag);
  EXPECT_EQ(0, options.get_RecordCoercions(&flag));
  EXPECT_FALSE(flag);
  // The text starts as "x", so an empty result shows that the getter wrote it and did not just
  // leave it alone.
  EXPECT_EQ(0, options.get_LogicalName(&text));
  EXPECT_EQ("", text);

  // These need a session, unlike the options above. Setting Simulate is refused just as reading it
  // is, and the log file is refused before any session exists.
  const std::vector<std::function<std::int32_t()>> refused = {
      [&] { return options.get_DriverSetup(&text); },
      [&] { return options.get_IoResourceDescriptor(&text); },
      [&] { return options.get_QueryInstrumentStatus(&flag); },
      [&] { return options.get_Simulate(&flag); },
      [&] { return options.put_Simulate(true); },
      [&] { return root.identity->get_InstrumentModel(&text); },
      [&] { return root.platform->OpenLogFile("never.log", "w"); },
      [&] { return root.utility->Disable(); },
  };
  for (const auto& call : refused) EXPECT_EQ(kIviNotInitialized, StatusOf(call));
}

TEST_F(CardSession, OptionSettersHoldUntilClose) {
  LibInherentCapabilityDriverOperation& options = *root->driverOperation;
  // Starts as the opposite of the expected value, so a getter that wrote nothing would fail the
  // first check.
  bool flag = true;
  ASSERT_EQ(0, options.put_Cache(false));
  ASSERT_EQ(0, options.put_InterchangeCheck(true));
  options.get_Cache(&flag);
  EXPECT_FALSE(flag);
  ASSERT_EQ(0, options.ResetInterchangeCheck());
  options.get_InterchangeCheck(&flag);
  EXPECT_FALSE(flag);

  std::string text;
  ASSERT_EQ(0, options.get_IoResourceDescriptor(&text));
  EXPECT_EQ(ResourceOf(*mainframe), text);
  // Only the value of the option comes back: "DriverSetup=slots=(3)" given to Initialize reads as
  // "slots=(3)".
  ASSERT_EQ(0, options.get_DriverSetup(&text));
  EXPECT_EQ("slots=(3)", text);

  // Closing drops the options set during the session, so Cache goes from the false set above back
  // to its default of true. The root still owns the options object, so the reference stays usable
  // after Close.
  ASSERT_EQ(0, root->Close());
  options.get_Cache(&flag);
  EXPECT_TRUE(flag);
}

TEST_F(CardSession, IdentityNamesTheDriverAndTheCard) {
  LibInherentCapabilityIdentity& identity = *root->identity;
  struct Row {
    std::function<std::int32_t(std::string*)> get;
    const char* expected;
  };
  // An empty expected text is a real answer here: each value starts as "old", so Revision and
  // GroupCapabilities must overwrite it with nothing.
  const Row rows[] = {
      {[&](std::string* v) { return identity.get_Description(v); },
       "Software driver to interface with Norvane Instruments Tavelin RTDSimulator instruments"},
      {[&](std::string* v) { return identity.get_Vendor(v); }, "Norvane Instruments Corporation"},
      {[&](std::string* v) { return identity.get_Identifier(v); }, "QORBRTDSimulator"},
      {[&](std::string* v) { return identity.get_SupportedInstrumentModels(v); }, "qm3300-4251"},
      {[&](std::string* v) { return identity.get_InstrumentManufacturer(v); },
       "Norvane Instruments Corporation"},
      {[&](std::string* v) { return identity.get_InstrumentModel(v); }, "qm3300-4251"},
      {[&](std::string* v) { return identity.get_Revision(v); }, ""},
      {[&](std::string* v) { return identity.get_GroupCapabilities(v); }, ""},
  };
  for (const Row& row : rows) {
    std::string value = "old";
    EXPECT_EQ(0, row.get(&value));
    EXPECT_EQ(row.expected, value);
  }
  std::int32_t version = -1;
  EXPECT_EQ(0, identity.get_SpecificationMajorVersion(&version));
  EXPECT_EQ(0, version);
  // The COM layer reads these three through their bindings.
  EXPECT_EQ("qm3300-4251", identity.InstrumentModel.Get());
  EXPECT_EQ("Norvane Instruments Corporation", identity.InstrumentManufacturer.Get());
  // The fixture cleared the record after connecting, so an empty one means that the identity texts
  // were answered without asking the card during this test.
  EXPECT_TRUE(CardRequests().empty());
}

// A null output must be refused with a message naming the exact method and parameter, as in "Null
// pointer passed for method ImpRTDSimulatorPreset::get_Mode, parameter Value." The names are
// compared letter by letter, so "Value" and "value" are different parameters, and the class prefix
// differs between the shared operations and the card's own.
TEST_F(CardSession, EveryOutputTheCallerMustSupplyIsChecked) {
  struct Row {
    std::function<std::int32_t()> call;
    const char* method;
    const char* parameter;
  };
  // Valid outputs for the calls that take two pointers, so that just one of them is null and the
  // message has to name that one.
  std::int32_t number = 0;
  std::string text;
  const Row rows[] = {
      {[&] { return Ramp("CH1").get_EndResistance(nullptr); },
       "ImpRTDSimulatorRamp::get_EndResistance", "Value"},
      {[&] { return Preset("CH1").get_Mode(nullptr); }, "ImpRTDSimulatorPreset::get_Mode", "Value"},
      {[&] { return Preset("CH1").GetPresetPoints(nullptr); },
       "ImpRTDSimulatorPreset::GetPresetPoints", "PresetPoints"},
      {[&] { return root->trigger->get_TriggerInput(nullptr); },
       "ImpRTDSimulatorTrigger::get_TriggerInput", "value"},
      {[&] { return root->trigger->get_TriggerOutputReferenceChannel(nullptr); },
       "ImpRTDSimulatorTrigger::get_TriggerOutputReferenceChannel", "chRef"},
      {[&] { return root->platform->get_SerialNumber(nullptr); },
       "ImpRTDSimulatorPlatform::get_SerialNumber", "serial"},
      {[&] { return root->calibration->get_CalMode(nullptr); },
       "ImpRTDSimulatorCalibration::get_CalMode", "mode"},
      {[&] { return root->calibration->Read("CH1", 1000, nullptr); },
       "ImpRTDSimulatorCalibration::Read", "Value"},
      {[&] { return root->calibration->ReadFile(0, nullptr); },
       "ImpRTDSimulatorCalibration::ReadFile", "String"},
      {[&] { return CalCard().get_BackplaneConnectionEnabled(nullptr); },
       "ImpRTDSimulatorCalibrationCard::get_BackplaneConnectionEnabled", "enable"},
      {[&] { return CalCard().get_BackplaneConnectionChannel(nullptr); },
       "ImpRTDSimulatorCalibrationCard::get_BackplaneConnectionChannel", "channel"},
      {[&] { return CalCard().get_RawCurrent("CH1", nullptr); },
       "ImpRTDSimulatorCalibrationCard::get_RawCurrent", "data"},
      {[&] { return CalCard().get_CurrentGain("CH1", nullptr); },
       "ImpRTDSimulatorCalibrationCard::get_CurrentGain", "gain"},
      {[&] { return root->utility->SelfTest(&number, nullptr); },
       "ImpRTDSimulatorInherentCapabilityUtility::SelfTest", "TestMessage"},
      {[&] { return root->utility->ErrorQuery(nullptr, &text); },
       "ImpInherentCapabilityUtility::ErrorQuery", "ErrorCode"},
      {[&] { return root->utility->ErrorQuery(&number, nullptr); },
       "ImpInherentCapabilityUtility::ErrorQuery", "ErrorMessage"},
      {[&] { return root->identity->get_InstrumentFirmwareRevision(nullptr); },
       "ImpInherentCapabilityIdentity::get_InstrumentFirmwareRevision", "val"},
      {[&] { return root->driverOperation->get_Cache(nullptr); },
       "ImpInherentCapabilityDriverOperation::get_Cache", "val"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.method);
    EXPECT_EQ(std::string("Null pointer passed for method ") + row.method + ", parameter " +
                  row.parameter + ".",
              MessageOf(row.call));
  }
  // Looks at the requests of all slots, not only the card's, because operations such as ErrorQuery
  // could also address the mainframe. The pointer has to be checked before anything is sent.
  EXPECT_TRUE(mainframe->Requests().empty());
}

TEST_F(CardSession, AfterCloseTheCardOperationsSendNothing) {
  ASSERT_EQ(0, root->Close());
  // Cleared after Close, so that traffic from closing the session is not counted against the calls
  // below.
  mainframe->ClearRequests();
  double real = 0;
  std::string text;
  // Filled beforehand, to show below whether a refused call touches its output.
  std::vector<double> points{1.0, 2.0};
  const std::vector<std::function<std::int32_t()>> calls = {
      [&] { return Ramp("CH1").Configure(1.0, 1.0, 1.0); },
      [&] { return Preset("CH1").GetPresetPoints(&points); },
      [&] { return root->trigger->SendSoftwareTrigger(); },
      [&] { return root->platform->CloseLogFile(); },
      [&] { return root->calibration->Read("CH1", 1000, &real); },
      [&] { return root->calibration->WriteFile(1, 1, "x"); },
      [&] { return CalCard().put_RawDac("CH1", 1); },
      [&] { return root->utility->Reset(); },
      [&] { return root->utility->SelfTest(nullptr, nullptr); },
  };
  // SelfTest gets two null outputs and must still answer kIviNotInitialized, so the session is
  // checked before the pointers.
  for (const auto& call : calls) EXPECT_EQ(kIviNotInitialized, StatusOf(call));
  // The refusal comes before the list is touched. With an open session, a failed read empties the
  // list instead.
  EXPECT_EQ(2u, points.size());
  EXPECT_TRUE(mainframe->Requests().empty());
}

// A refused operation both throws and leaves its error in a queue that ErrorQuery reads one entry
// at a time. The two refusals therefore have to come before the queries, which then drain the
// queue until the code is 0.
TEST_F(CardSession, LockingIsRefusedAndErrorsAreHandedOutOldestFirst) {
  // MessageOf gives an empty text when nothing is thrown, so this comparison also proves that
  // LockObject threw.
  EXPECT_EQ(
      "Does not support this class-compliant feature: method "
      "ImpInherentCapabilityUtility::LockObject.",
      MessageOf([&] { return root->utility->LockObject(); }));
  EXPECT_EQ(kIviFunctionNotSupported, StatusOf([&] { return root->utility->UnlockObject(); }));

  std::int32_t code = 0;
  std::string message;
  // The query itself succeeds with 0, and the recorded error comes back through the outputs.
  ASSERT_EQ(0, root->utility->ErrorQuery(&code, &message));
  EXPECT_EQ(kIviFunctionNotSupported, code);
  // Once the recorded errors are handed out, the card is asked; it has none.
  for (int i = 0; i < 4 && code != 0; ++i) ASSERT_EQ(0, root->utility->ErrorQuery(&code, &message));
  // The loop ends at the first zero code or after four more queries, so a queue that never drained
  // would fail here and not hang the test.
  EXPECT_EQ(0, code);
  EXPECT_EQ("Success.", message);
}

}  // namespace
}  // namespace capabilities
