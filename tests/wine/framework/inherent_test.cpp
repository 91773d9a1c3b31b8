// The inherent methods answered from the driver's own state, the features it refuses,
// the session queries, and the message-based defaults in a driver without an I/O object.
#include <algorithm>

#include "framework/coercion_record_list.h"
#include "framework_fixture.h"

namespace {

using Inherent = FrameworkTest;

// What GetIO's failure returns when the driver has no I/O object. The literal is above 0x7FFFFFFF
// and so unsigned; the cast makes it a signed HRESULT.
constexpr HRESULT kIoNotAvailable = static_cast<HRESULT>(0x80044001);

// Calls a getter through a member pointer, so a virtual override in TestDriver would be the one
// that runs, and hands the BSTR to Text, which frees it. The check is EXPECT because googletest's
// ASSERT macros need a function that returns void.
std::string TextOf(TestDriver& driver, HRESULT (CDriver::*get)(BSTR*)) {
  BSTR text = nullptr;
  EXPECT_EQ((driver.*get)(&text), S_OK);
  return Text(text);
}

// The descriptive texts and the specification version need no session. The revision is read again
// after Initialize to show that it stays the same; the resource descriptor is read only once Init
// has supplied one.
TEST_F(Inherent, DescriptionTextsComeFromTheDriverInfoBeforeAndAfterInitialize) {
  DriverHandle driver = MakeDriver();
  EXPECT_EQ(TextOf(*driver, &CDriver::get_Revision), "1.2.3");
  EXPECT_EQ(TextOf(*driver, &CDriver::get_Description), "Test driver [Compiled for 64-bit.]");
  EXPECT_EQ(TextOf(*driver, &CDriver::get_Vendor), "Test Vendor");
  EXPECT_EQ(TextOf(*driver, &CDriver::get_Identifier), "TestDriver");
  EXPECT_EQ(TextOf(*driver, &CDriver::get_SupportedInstrumentModels), "m1");
  EXPECT_EQ(TextOf(*driver, &CDriver::get_GroupCapabilities), "");
  LONG version = 0;
  EXPECT_EQ(driver->get_SpecificationMajorVersion(&version), S_OK);
  EXPECT_EQ(version, 4);
  EXPECT_EQ(driver->get_SpecificationMinorVersion(&version), S_OK);
  EXPECT_EQ(version, 5);
  ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);
  EXPECT_EQ(TextOf(*driver, &CDriver::get_Revision), "1.2.3");
  EXPECT_EQ(TextOf(*driver, &CDriver::get_IoResourceDescriptor), "TCPIP::127.0.0.1::7117");
  EXPECT_EQ(TextOf(*driver, &CDriver::get_LogicalName), "");
  ASSERT_EQ(driver->Close(), S_OK);
}

TEST_F(Inherent, ASimulatedSessionAnswersIdentityFromTheDriverInfo) {
  DriverHandle driver = MakeDriver();
  // These values differ from the driver info, so each answer below shows its source: the simulated
  // manufacturer is the info's "Test Vendor" and the firmware is "Sim" put before the revision
  // "1.2.3", but the model is the M7 set here.
  driver->SetIdentity("Maker", "M7");
  ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);
  EXPECT_EQ(TextOf(*driver, &CDriver::get_InstrumentManufacturer), "Test Vendor");
  EXPECT_EQ(TextOf(*driver, &CDriver::get_InstrumentFirmwareRevision), "Sim1.2.3");
  EXPECT_EQ(TextOf(*driver, &CDriver::get_InstrumentModel), "M7");
  EXPECT_EQ(driver->GetInstrumentModel(), "M7");
  ASSERT_EQ(driver->Close(), S_OK);
  EXPECT_EQ(driver->GetInstrumentModel(), "");  // only while initialized
  ASSERT_EQ(Init(*driver, L""), S_OK);
  EXPECT_EQ(TextOf(*driver, &CDriver::get_InstrumentManufacturer), "Maker");
  ASSERT_EQ(driver->Close(), S_OK);
}

// A null output gives 0x80047058 and report 0x16, whose inserts are the method's and the
// parameter's names. The driver is not initialized here, so the pointer check does not depend on a
// session.
TEST_F(Inherent, NullOutputsAreReportedWithTheMethodAndParameterNames) {
  DriverHandle driver = MakeDriver();
  const struct {
    const char* method;
    HRESULT (CDriver::*get)(BSTR*);
  } texts[] = {
      {"get_Description", &CDriver::get_Description},
      {"get_Revision", &CDriver::get_Revision},
      {"get_DriverSetup", &CDriver::get_DriverSetup},
      {"get_InstrumentManufacturer", &CDriver::get_InstrumentManufacturer},
      {"GetNextCoercionRecord", &CDriver::GetNextCoercionRecord},
  };
  for (const auto& c : texts) {
    EXPECT_EQ((driver.get()->*c.get)(nullptr), static_cast<HRESULT>(0x80047058));
    EXPECT_TRUE(Reported(driver->Reporter().Last(), 0x16, {c.method, "val"}));
  }
  EXPECT_EQ(driver->get_SpecificationMajorVersion(nullptr), static_cast<HRESULT>(0x80047058));
  EXPECT_TRUE(Reported(driver->Reporter().Last(), 0x16, {"get_SpecificationMajorVersion", "val"}));
  BSTR message = nullptr;
  LONG code = 0;
  EXPECT_EQ(driver->CDriver::SelfTest(nullptr, &message), static_cast<HRESULT>(0x80047058));
  EXPECT_TRUE(Reported(driver->Reporter().Last(), 0x16, {"SelfTest", "TestResult"}));
  EXPECT_EQ(driver->CDriver::ErrorQuery(&code, nullptr), static_cast<HRESULT>(0x80047058));
  EXPECT_TRUE(Reported(driver->Reporter().Last(), 0x16, {"ErrorQuery", "ErrorMessage"}));
  // The null check comes before the refusal of the feature: with a valid pointer the same method
  // returns 0x80047011, as the next test shows. get_NativeCHandle below keeps the same order.
  EXPECT_EQ(driver->CDriver::GetNextInterchangeWarning(nullptr), static_cast<HRESULT>(0x80047058));
  EXPECT_TRUE(Reported(driver->Reporter().Last(), 0x16, {"GetNextInterchangeWarning", "pbstrWarning"}));
  EXPECT_EQ(driver->get_NativeCHandle(nullptr), static_cast<HRESULT>(0x80047058));
  EXPECT_TRUE(Reported(driver->Reporter().Last(), 0x16, {"get_NativeCHandle", "val"}));
}

// A refused method gives 0x80047011 and report 0x09 with its name as the only insert; the refused
// property getter at the end gives a separate pair, 0x80047012 and 0x0A. Neither needs an
// initialized session.
TEST_F(Inherent, UnsupportedFeaturesAreReportedByName) {
  DriverHandle driver = MakeDriver();
  const struct {
    const char* name;
    HRESULT (CDriver::*call)();
  } methods[] = {
      {"LockObject", &CDriver::LockObject},
      {"UnlockObject", &CDriver::UnlockObject},
      {"ClearInterchangeWarnings", &CDriver::ClearInterchangeWarnings},
      {"ResetInterchangeCheck", &CDriver::ResetInterchangeCheck},
  };
  for (const auto& c : methods) {
    EXPECT_EQ((driver.get()->*c.call)(), static_cast<HRESULT>(0x80047011));
    EXPECT_TRUE(Reported(driver->Reporter().Last(), 0x09, {c.name}));
  }
  BSTR warning = nullptr;
  EXPECT_EQ(driver->CDriver::GetNextInterchangeWarning(&warning), static_cast<HRESULT>(0x80047011));
  EXPECT_TRUE(Reported(driver->Reporter().Last(), 0x09, {"GetNextInterchangeWarning"}));
  EXPECT_EQ(driver->AttachToExistingCSession(1), static_cast<HRESULT>(0x80047011));
  EXPECT_TRUE(Reported(driver->Reporter().Last(), 0x09, {"AttachToExistingCSession"}));
  LONG handle = 0;
  EXPECT_EQ(driver->get_NativeCHandle(&handle), static_cast<HRESULT>(0x80047012));
  EXPECT_TRUE(Reported(driver->Reporter().Last(), 0x0A, {"get_NativeCHandle"}));
}

TEST_F(Inherent, CoercionRecordsAreHandedOutOldestFirstOnlyWhileRecorded) {
  DriverHandle driver = MakeDriver();
  ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);
  CoercionRecordList* records = driver->GetCoercionRecords();
  // Add stores records even while RecordCoercions is off. The fourth one pushes out the oldest,
  // r1, leaving r2, r3 and r4.
  for (const char* record : {"r1", "r2", "r3", "r4"}) records->Add(record);  // capacity 3
  // With recording off the call still succeeds, but gives an empty text and takes nothing from the
  // list, so the count stays 3.
  EXPECT_EQ(TextOf(*driver, &CDriver::GetNextCoercionRecord), "");  // RecordCoercions off
  EXPECT_EQ(records->Count(), 3u);
  driver->CDriver::put_RecordCoercions(VARIANT_TRUE);
  EXPECT_EQ(TextOf(*driver, &CDriver::GetNextCoercionRecord), "r2");
  EXPECT_EQ(TextOf(*driver, &CDriver::GetNextCoercionRecord), "r3");
  EXPECT_EQ(TextOf(*driver, &CDriver::GetNextCoercionRecord), "r4");
  EXPECT_EQ(TextOf(*driver, &CDriver::GetNextCoercionRecord), "");
  // A channel sees the driver's list while attached.
  EXPECT_EQ(driver->Channel(0)->GetCoercionRecords(), records);
  ASSERT_EQ(driver->Close(), S_OK);
}

// Without a message-based I/O object, every default that must talk to the instrument
// ends in GetIO's report; simulated, none of them asks.
TEST_F(Inherent, MessageBasedDefaultsEndInGetIOsFailureUnlessSimulated) {
  DriverHandle driver = MakeDriver();
  // Initialize succeeds without simulation because it runs the test driver's own hooks, not the
  // framework bodies called directly below.
  ASSERT_EQ(Init(*driver, L""), S_OK);
  // The framework's own bodies, also where the test driver has its own hook.
  const struct {
    const char* name;
    // A plain function pointer, because a lambda can name CDriver's body and so skip a TestDriver
    // override. A pointer to a virtual member would dispatch to the override instead.
    HRESULT (*call)(TestDriver&);
  } calls[] = {
      {"Disable", [](TestDriver& d) { return d.CDriver::Disable(); }},
      {"ClearStatus", [](TestDriver& d) { return d.CDriver::ClearStatus(); }},
      {"Reset", [](TestDriver& d) { return d.CDriver::Reset(); }},
      {"QueryIdentity", [](TestDriver& d) { return d.CDriver::QueryIdentity(); }},
      {"OpenIO", [](TestDriver& d) { return d.CDriver::OpenIO(); }},
      {"CloseIO", [](TestDriver& d) { return d.CDriver::CloseIO(); }},
  };
  for (const auto& c : calls) {
    // All these calls end in the same report, so the reporter is cleared first; otherwise a call
    // that reported nothing would pass on its predecessor's report.
    driver->Reporter().Clear();
    EXPECT_EQ(c.call(*driver), kIoNotAvailable) << c.name;
    EXPECT_TRUE(Reported(driver->Reporter().Last(), 0x30, {"IO not available."})) << c.name;
  }
  LONG result = 5;
  BSTR message = nullptr;
  EXPECT_EQ(driver->CDriver::SelfTest(&result, &message), kIoNotAvailable);
  // An I/O failure of the error query is an unexpected response.
  EXPECT_EQ(driver->CDriver::ErrorQuery(&result, &message), static_cast<HRESULT>(0x80047059));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(message, nullptr);
  ASSERT_EQ(driver->Close(), S_OK);

  ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);
  // The failing half asked for the I/O object, so the log is emptied for the search at the end to
  // cover just the simulated calls.
  driver->calls.clear();
  for (const auto& c : calls) EXPECT_EQ(c.call(*driver), S_OK) << c.name;
  EXPECT_EQ(driver->CDriver::SelfTest(&result, &message), S_OK);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Text(message), "Selftest passed");
  EXPECT_EQ(driver->CDriver::ErrorQuery(&result, &message), S_OK);
  EXPECT_EQ(Text(message), "No error.");
  EXPECT_TRUE(std::find(driver->calls.begin(), driver->calls.end(), "GetIO") == driver->calls.end());
  ASSERT_EQ(driver->Close(), S_OK);
}

TEST_F(Inherent, StatusPollingAsksOnlyWhileStatusChecksAreOn) {
  DriverHandle driver = MakeDriver();
  ASSERT_EQ(Init(*driver, L""), S_OK);
  EXPECT_EQ(driver->PollInstrumentError(), S_OK);
  driver->SetQueryInstrumentStatusFlag(true);
  // With checks on, the poll needs the I/O object; its absence comes back as 0x80047001 with
  // report 0x03, not as kIoNotAvailable.
  EXPECT_EQ(driver->PollInstrumentError(), static_cast<HRESULT>(0x80047001));
  EXPECT_TRUE(Reported(driver->Reporter().Last(), 0x03, {}));
  EXPECT_TRUE(driver->GetQueryInstrumentStatusFlag());  // restored after the poll
  // A channel forwards to its driver's poller.
  EXPECT_EQ(driver->Channel(0)->PollInstrumentError(), static_cast<HRESULT>(0x80047001));
  driver->SetQueryInstrumentStatusFlag(false);
  ASSERT_EQ(driver->Close(), S_OK);
}

TEST_F(Inherent, InitialSettingsConvertByVariantRulesAndTextsOnlyFromTexts) {
  DriverHandle driver = MakeDriver();
  ComVariant text;
  V_VT(text.Get()) = VT_BSTR;
  V_BSTR(text.Get()) = SysAllocString(L"12");
  ComVariant number;
  V_VT(number.Get()) = VT_I4;
  V_I4(number.Get()) = 3;
  driver->SetInitialSetting("limit", *text.Get());
  driver->SetInitialSetting("count", *number.Get());

  std::int32_t value = 0;
  // The name matches in another case and the text "12" converts to 12. The integer 3 converts too:
  // to 3.0 as a double, and to true as a bool because it is not zero.
  EXPECT_TRUE(driver->GetInitialSettingLong("LIMIT", &value));
  EXPECT_EQ(value, 12);
  double real = 0;
  EXPECT_TRUE(driver->GetInitialSettingDouble("count", &real));
  EXPECT_EQ(real, 3.0);
  bool flag = false;
  EXPECT_TRUE(driver->GetInitialSettingBool("count", &flag));
  EXPECT_TRUE(flag);
  std::string textValue = "untouched";
  // Text is the exception: a number is not turned into a string, so the read returns false and
  // leaves the output as it was. The missing name below behaves the same way, and value keeps its
  // 12.
  EXPECT_FALSE(driver->GetInitialSettingString("count", &textValue));
  EXPECT_EQ(textValue, "untouched");
  EXPECT_TRUE(driver->GetInitialSettingString("Limit", &textValue));
  EXPECT_EQ(textValue, "12");
  EXPECT_FALSE(driver->GetInitialSettingLong("missing", &value));
  EXPECT_EQ(value, 12);
  ComVariant copy;
  EXPECT_TRUE(driver->GetInitialSetting("count", copy.Get()));
  EXPECT_EQ(V_I4(copy.Get()), 3);
  // A text that is no number does not convert.
  V_BSTR(text.Get())[0] = L'x';
  // The text is now "x2". Setting the name again replaces the earlier value, or the read below
  // would still succeed with 12.
  driver->SetInitialSetting("limit", *text.Get());
  EXPECT_FALSE(driver->GetInitialSettingLong("limit", &value));
}

TEST_F(Inherent, NameMapsAreLookedUpWithoutRegardToCase) {
  DriverHandle driver = MakeDriver();
  driver->MapVirtualName("Heater", "Slot1!!CH2");
  // The mapped value is "Slot1!!CH2", and the answer is only the part after "!!". Unmapped names
  // go through the same cut: "a!!b" gives "b" and "CH5" stays whole.
  EXPECT_EQ(driver->VirtualToPhysicalName("HEATER"), "CH2");
  EXPECT_EQ(driver->VirtualToPhysicalName("CH5"), "CH5");
  EXPECT_EQ(driver->VirtualToPhysicalName("a!!b"), "b");
  EXPECT_EQ(driver->PhysicalToVirtualName("slot1!!ch2"), "Heater");
  EXPECT_EQ(driver->PhysicalToVirtualName("CH7"), "CH7");
  driver->SetInstanceName("Channel!!CH1", "Main");
  EXPECT_EQ(driver->GetRepCapInstanceName("Channel", "CH1"), "Main");
  // Instance names are the exception to the case rule: "channel" does not match the stored
  // "Channel!!CH1", so the physical name comes back unchanged.
  EXPECT_EQ(driver->GetRepCapInstanceName("channel", "CH1"), "CH1");
}

}  // namespace
