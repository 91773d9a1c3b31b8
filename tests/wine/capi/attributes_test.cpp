// The attribute table and its accessors: every attribute reaches its COM property
// through the accessor of its type, and the accessors' own checks.
#include <cstring>
#include <functional>
#include <string>

#include "tests/wine/capi/capi_fixture.h"

namespace capi_test {
namespace {

using Attributes = FakeDriverTest;
using Calls_ = std::vector<std::string>;

// Picks the accessor pair a table row is tested through: ViBoolean, ViInt32, ViReal64 or ViString.
// There is no session kind here; the ViSession accessors are only tried as refusals in
// AccessorChecks.
enum Type { kBool, kInt, kReal, kString };

// One row of the table that drives both the round trip in EveryAttributeReachesItsProperty and the
// refusals in ReadOnlyAttributesRefuseEverySetter.
struct AttributeCase {
  ViAttr id;
  // Must be the attribute's real type: an accessor of another type is refused with 0xBFFA0015
  // before the property is reached or the access is checked.
  Type type;
  const char* property;  // "Operation.Cache" and so on; per channel: "Channel[CH2].Output"
  bool channel;          // read through the selector "CH2", written through "CH2"
  // True adds a write and its expected put to the round trip; false sends the row to the read-only
  // test instead, so each row is tried with a setter in exactly one of the two.
  bool writable;
};

// The property text does three jobs: it is the key under which the fake world holds the value,
// part of the text a string attribute returns, and the source of the expected call names. A row
// with channel set must therefore name CH2 in its brackets, matching the selector the test passes.
// The channel count is not listed, as it reads the collection's count and has its own test.
const AttributeCase kAttributes[] = {
    {IVI_ATTR_RANGE_CHECK, kBool, "Operation.RangeCheck", false, true},
    {IVI_ATTR_QUERY_INSTRUMENT_STATUS, kBool, "Operation.QueryInstrumentStatus", false, true},
    {IVI_ATTR_CACHE, kBool, "Operation.Cache", false, true},
    {IVI_ATTR_SIMULATE, kBool, "Operation.Simulate", false, true},
    {IVI_ATTR_RECORD_COERCIONS, kBool, "Operation.RecordCoercions", false, true},
    {IVI_ATTR_DRIVER_SETUP, kString, "Operation.DriverSetup", false, false},
    {IVI_ATTR_INTERCHANGE_CHECK, kBool, "Operation.InterchangeCheck", false, true},
    {IVI_ATTR_IO_RESOURCE_DESCRIPTOR, kString, "Operation.IoResourceDescriptor", false, false},
    {IVI_ATTR_LOGICAL_NAME, kString, "Operation.LogicalName", false, false},
    {IVI_ATTR_SUPPORTED_INSTRUMENT_MODELS, kString, "Identity.SupportedInstrumentModels", false, false},
    {IVI_ATTR_GROUP_CAPABILITIES, kString, "Identity.GroupCapabilities", false, false},
    {IVI_ATTR_INSTRUMENT_FIRMWARE_REVISION, kString, "Identity.InstrumentFirmwareRevision", false, false},
    {IVI_ATTR_INSTRUMENT_MANUFACTURER, kString, "Identity.InstrumentManufacturer", false, false},
    {IVI_ATTR_INSTRUMENT_MODEL, kString, "Identity.InstrumentModel", false, false},
    {IVI_ATTR_SPECIFIC_DRIVER_VENDOR, kString, "Identity.Vendor", false, false},
    {IVI_ATTR_SPECIFIC_DRIVER_DESCRIPTION, kString, "Identity.Description", false, false},
    {IVI_ATTR_SPECIFIC_DRIVER_CLASS_SPEC_MAJOR_VERSION, kInt, "Identity.SpecificationMajorVersion", false, false},
    {IVI_ATTR_SPECIFIC_DRIVER_CLASS_SPEC_MINOR_VERSION, kInt, "Identity.SpecificationMinorVersion", false, false},
    {IVI_ATTR_SPECIFIC_DRIVER_REVISION, kString, "Identity.Revision", false, false},
    {QORBRTDSIMULATOR_ATTR_BACKPLANE_FAILSAFE, kBool, "Root.BackplaneFailsafe", false, false},
    {QORBRTDSIMULATOR_ATTR_ENABLED, kBool, "Channel[CH2].Enabled", true, true},
    {QORBRTDSIMULATOR_ATTR_EU_CONVERSION, kInt, "Channel[CH2].EUConversion", true, true},
    {QORBRTDSIMULATOR_ATTR_LATCHED_OVER_CURRENT, kBool, "Channel[CH2].LatchedOverCurrent", true, false},
    {QORBRTDSIMULATOR_ATTR_MEASURED_CURRENT, kReal, "Channel[CH2].MeasuredCurrent", true, false},
    {QORBRTDSIMULATOR_ATTR_MEASURED_RESISTANCE, kReal, "Channel[CH2].MeasuredResistance", true, false},
    {QORBRTDSIMULATOR_ATTR_OUTPUT, kReal, "Channel[CH2].Output", true, true},
    {QORBRTDSIMULATOR_ATTR_OVER_CURRENT, kBool, "Channel[CH2].OverCurrent", true, false},
    {QORBRTDSIMULATOR_ATTR_PRESET_MODE, kInt, "Preset[CH2].Mode", true, true},
    {QORBRTDSIMULATOR_ATTR_RTD_TYPE, kInt, "Channel[CH2].RTDType", true, true},
    {QORBRTDSIMULATOR_ATTR_END_RESISTANCE, kReal, "Ramp[CH2].EndResistance", true, true},
    {QORBRTDSIMULATOR_ATTR_RAMP_TIME, kReal, "Ramp[CH2].RampTime", true, true},
    {QORBRTDSIMULATOR_ATTR_TRIGGER_OUTPUT_LEVEL, kReal, "Ramp[CH2].TriggerOutputLevel", true, true},
    {QORBRTDSIMULATOR_ATTR_SERIAL_NUMBER, kString, "Platform.SerialNumber", false, false},
    {QORBRTDSIMULATOR_ATTR_TRIGGER_INPUT, kInt, "Trigger.TriggerInput", false, true},
    {QORBRTDSIMULATOR_ATTR_TRIGGER_OUTPUT, kInt, "Trigger.TriggerOutput", false, true},
    {QORBRTDSIMULATOR_ATTR_TRIGGER_OUTPUT_REFERENCE_CHANNEL, kString, "Trigger.TriggerOutputReferenceChannel",
     false, true},
    {QORBRTDSIMULATOR_ATTR_CAL_MODE, kBool, "Calibration.CalMode", false, true},
    {QORBRTDSIMULATOR_ATTR_BACKPLANE_CONNECTION_ENABLED, kBool, "Card.BackplaneConnectionEnabled", false, true},
    {QORBRTDSIMULATOR_ATTR_BACKPLANE_CONNECTION_CHANNEL, kString, "Card.BackplaneConnectionChannel", false, true},
    {QORBRTDSIMULATOR_ATTR_MODE, kInt, "Root.Mode", false, true},
    {QORBRTDSIMULATOR_ATTR_DELAY, kInt, "Root.Delay", false, true},
};

// "Channel[CH2].Output" read or written: "Channel[CH2].get_Output(...)".
std::string CallOf(const std::string& property, const char* prefix, const std::string& args) {
  // Splits at the last dot, so the object part keeps its brackets and the prefix lands right
  // before the member name. For "Operation.Cache" the dot is at 9, which gives "Operation." +
  // "get_" + "Cache" + "()".
  std::size_t dot = property.rfind('.');
  return property.substr(0, dot + 1) + prefix + property.substr(dot + 1) + "(" + args + ")";
}

// Each row plants a value in the fake, reads it through the C accessor, writes a different one
// where allowed, and then compares the complete call log. A property reached twice, in another
// order or through the wrong object fails as surely as a wrong value.
TEST_F(Attributes, EveryAttributeReachesItsProperty) {
  ViSession vi = Open();
  for (const AttributeCase& a : kAttributes) {
    SCOPED_TRACE(a.property);
    const char* selector = a.channel ? "CH2" : "";
    // The log must start empty for each row, since the comparison at the end is for equality and
    // calls left from the row before would break it.
    World().ClearCalls();
    // Starts as a failure, so a row whose type matched no case could not pass the success check
    // below.
    ViStatus got = VI_ERROR;
    std::string written;
    switch (a.type) {
      case kBool: {
        World().Set(a.property, true);
        // Neither VI_TRUE nor VI_FALSE, so the check fails if the accessor reports success without
        // storing anything.
        ViBoolean value = 7;
        got = QORBRTDSimulator_GetAttributeViBoolean(vi, selector, a.id, &value);
        EXPECT_EQ(value, VI_TRUE);
        if (a.writable) {
          EXPECT_EQ(QORBRTDSimulator_SetAttributeViBoolean(vi, selector, a.id, VI_FALSE), VI_SUCCESS);
        }
        // The argument as the fake logs it. It is set for read-only rows too, but only used when
        // the row is writable.
        written = "0";
        break;
      }
      case kInt: {
        World().Set(a.property, 1003L);
        ViInt32 value = 0;
        got = QORBRTDSimulator_GetAttributeViInt32(vi, selector, a.id, &value);
        EXPECT_EQ(value, 1003);
        if (a.writable) {
          EXPECT_EQ(QORBRTDSimulator_SetAttributeViInt32(vi, selector, a.id, 1001), VI_SUCCESS);
        }
        written = "1001";
        break;
      }
      case kReal: {
        // 12.5 and the 0.5 written below are exact in binary, so comparing with plain equality is
        // sound and the logged argument is simply "0.5".
        World().Set(a.property, 12.5);
        ViReal64 value = 0;
        got = QORBRTDSimulator_GetAttributeViReal64(vi, selector, a.id, &value);
        EXPECT_EQ(value, 12.5);
        if (a.writable) {
          EXPECT_EQ(QORBRTDSimulator_SetAttributeViReal64(vi, selector, a.id, 0.5), VI_SUCCESS);
        }
        written = "0.5";
        break;
      }
      case kString: {
        // The iterator pair widens the name one char at a time, which is enough because the
        // property names are plain ASCII. Building the value from the name makes it differ per
        // row, so an attribute wired to another string property is caught.
        World().Set(a.property, std::wstring(L"text of ") + std::wstring(a.property, a.property + std::strlen(a.property)));
        // Room for the longest row: "text of " plus the 37 characters of the reference channel
        // property, 45 in all and a terminator.
        char value[128] = "";
        got = QORBRTDSimulator_GetAttributeViString(vi, selector, a.id, sizeof value, value);
        EXPECT_EQ(std::string(value), std::string("text of ") + a.property);
        if (a.writable) {
          EXPECT_EQ(QORBRTDSimulator_SetAttributeViString(vi, selector, a.id, "CH4"), VI_SUCCESS);
        }
        written = "CH4";
        break;
      }
    }
    EXPECT_EQ(got, VI_SUCCESS);
    Calls_ expected;
    // A channel attribute looks its channel up in the collection first, and the write below looks
    // it up again instead of reusing the read's. For the Preset and Ramp rows the log holds no
    // further entry for the step from the channel to that object.
    if (a.channel) expected.push_back("Channels.get_Item(CH2)");
    expected.push_back(CallOf(a.property, "get_", ""));
    if (a.writable) {
      if (a.channel) expected.push_back("Channels.get_Item(CH2)");
      expected.push_back(CallOf(a.property, "put_", written));
    }
    EXPECT_EQ(Calls(), expected);
  }
}

// The selector plays no part: "ignored" names no channel, yet the read succeeds with a single call
// on the collection. The log is compared before the write is tried.
TEST_F(Attributes, ChannelCountIsTheCollectionsCount) {
  ViSession vi = Open();
  ViInt32 count = 0;
  EXPECT_EQ(QORBRTDSimulator_GetAttributeViInt32(vi, "ignored", QORBRTDSIMULATOR_ATTR_CHANNEL_COUNT, &count), VI_SUCCESS);
  EXPECT_EQ(count, 8);
  EXPECT_EQ(Calls(), Calls_{"Channels.get_Count()"});
  EXPECT_EQ(QORBRTDSimulator_SetAttributeViInt32(vi, "", QORBRTDSIMULATOR_ATTR_CHANNEL_COUNT, 2), S(0xBFFA000D));
}

// Uses the setter of the attribute's own type, because a mismatched one would be refused for its
// type and never get to the access check. Channel attributes get an empty selector here and still
// answer read-only.
TEST_F(Attributes, ReadOnlyAttributesRefuseEverySetter) {
  ViSession vi = Open();
  for (const AttributeCase& a : kAttributes) {
    if (a.writable) continue;
    SCOPED_TRACE(a.property);
    ViStatus status = VI_ERROR;
    switch (a.type) {
      case kBool: status = QORBRTDSimulator_SetAttributeViBoolean(vi, "", a.id, VI_TRUE); break;
      case kInt: status = QORBRTDSimulator_SetAttributeViInt32(vi, "", a.id, 1); break;
      case kReal: status = QORBRTDSimulator_SetAttributeViReal64(vi, "", a.id, 1); break;
      case kString: status = QORBRTDSimulator_SetAttributeViString(vi, "", a.id, "x"); break;
    }
    EXPECT_EQ(status, S(0xBFFA000D));
  }
}

// One refused call, with the status it must return and the text the session must hold afterwards.
struct DispatchCase {
  const char* what;
  std::function<ViStatus(ViSession)> call;
  ViStatus status;
  const char* text;
};

// The rows also fix the order of the checks: writing an integer to the read-only string
// IVI_ATTR_LOGICAL_NAME reports the wrong type, not the read-only access.
TEST_F(Attributes, AccessorChecks) {
  ViSession vi = Open();
  ViInt32 i = 0;
  ViSession s = 0;
  const DispatchCase cases[] = {
      {"int accessor of a boolean", [&](ViSession v) { return QORBRTDSimulator_GetAttributeViInt32(v, "", IVI_ATTR_CACHE, &i); },
       S(0xBFFA0015), "Wrong attribute accessor invoked for attribute type."},
      {"string setter of a read-only string", [&](ViSession v) { return QORBRTDSimulator_SetAttributeViString(v, "", IVI_ATTR_LOGICAL_NAME, "x"); },
       S(0xBFFA000D), "Attribute is read-only."},
      {"type before access", [&](ViSession v) { return QORBRTDSimulator_SetAttributeViInt32(v, "", IVI_ATTR_LOGICAL_NAME, 1); },
       S(0xBFFA0015), "Wrong attribute accessor invoked for attribute type."},
      {"session accessor of a listed id", [&](ViSession v) { return QORBRTDSimulator_GetAttributeViSession(v, "", IVI_ATTR_CACHE, &s); },
       S(0xBFFA0015), "Wrong attribute accessor invoked for attribute type."},
      {"session setter of a listed id", [&](ViSession v) { return QORBRTDSimulator_SetAttributeViSession(v, "", QORBRTDSIMULATOR_ATTR_MODE, 1); },
       S(0xBFFA0015), "Wrong attribute accessor invoked for attribute type."},
      {"an unused id", [&](ViSession v) { return QORBRTDSimulator_GetAttributeViInt32(v, "", 1150008, &i); },
       S(0xBFFA000C), "Attribute ID not recognized."},
      {"session accessor of an unknown id", [&](ViSession v) { return QORBRTDSimulator_GetAttributeViSession(v, "", 42, &s); },
       S(0xBFFA000C), "Attribute ID not recognized."},
      {"null value", [&](ViSession v) { return QORBRTDSimulator_GetAttributeViBoolean(v, "", IVI_ATTR_CACHE, nullptr); },
       S(0xBFFA0058), "Parameter AttributeValue is VI_NULL."},
      {"ranges in a channel read", [&](ViSession v) { ViBoolean b; return QORBRTDSimulator_GetAttributeViBoolean(v, "CH1-CH2", QORBRTDSIMULATOR_ATTR_ENABLED, &b); },
       S(0xBFFA0066), "The repeated capability selector is badly-formed."},
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Overwrites the record left by the previous row. Several rows share a status and text, so
    // without this a call that recorded nothing could pass on its predecessor's error.
    MarkError(vi);
    EXPECT_EQ(c.call(vi), c.status);
    ErrorRecord error = ErrorOf(vi);
    EXPECT_EQ(error.code, c.status);
    EXPECT_EQ(error.text, c.text);
  }
  // Every row was refused before the driver object was touched.
  EXPECT_TRUE(Calls().empty());
  // An ID error on a handle that is no session is recorded against that handle.
  EXPECT_EQ(QORBRTDSimulator_GetAttributeViInt32(VI_NULL, "", 1150008, &i), S(0xBFFA000C));
  EXPECT_EQ(ErrorOf(VI_NULL).text, "Attribute ID not recognized.");
}

// Differs from IVI_ATTR_CACHE, where a null pointer is refused up front with 0xBFFA0058 and a
// text. Here the property is read first, the result is a bare VI_ERROR, and the earlier error
// record stays in place.
TEST_F(Attributes, QueryInstrumentStatusChecksItsPointerAfterTheCall) {
  ViSession vi = Open();
  MarkError(vi);
  EXPECT_EQ(QORBRTDSimulator_GetAttributeViBoolean(vi, "", IVI_ATTR_QUERY_INSTRUMENT_STATUS, nullptr), VI_ERROR);
  EXPECT_EQ(ErrorOf(vi).text, "marker");
  EXPECT_EQ(Calls(), Calls_{"Operation.get_QueryInstrumentStatus()"});
}

TEST_F(Attributes, ChannelReadsTakeTheFirstSelectedAndWritesEveryOne) {
  ViSession vi = Open();
  World().Set("Channel[CH1].Output", 1.0);
  World().Set("Channel[CH2].Output", 2.0);
  ViReal64 value = 0;
  // First means first in the selector's text, not the lowest channel: "CH2,CH1" reads 2.0 from
  // CH2.
  EXPECT_EQ(QORBRTDSimulator_GetAttributeViReal64(vi, "CH2,CH1", QORBRTDSIMULATOR_ATTR_OUTPUT, &value), VI_SUCCESS);
  EXPECT_EQ(value, 2.0);
  World().ClearCalls();
  // 0x0100 is true although its low byte is zero, so a conversion that kept only eight bits would
  // write false. The driver must receive -1, COM's VARIANT_TRUE, and both channels are looked up
  // before the first write.
  EXPECT_EQ(QORBRTDSimulator_SetAttributeViBoolean(vi, "CH1-CH2", QORBRTDSIMULATOR_ATTR_ENABLED, 0x0100), VI_SUCCESS);
  EXPECT_EQ(Calls(), (Calls_{"Channels.get_Item(CH1)", "Channels.get_Item(CH2)", "Channel[CH1].put_Enabled(-1)",
                             "Channel[CH2].put_Enabled(-1)"}));
  World().ClearCalls();
  // A lone comma selects no channel. Writing to none of them succeeds, while a read has no first
  // channel to take and fails; neither makes a call on the driver.
  EXPECT_EQ(QORBRTDSimulator_SetAttributeViBoolean(vi, ",", QORBRTDSIMULATOR_ATTR_ENABLED, VI_TRUE), VI_SUCCESS);
  EXPECT_EQ(QORBRTDSimulator_GetAttributeViReal64(vi, ",", QORBRTDSIMULATOR_ATTR_OUTPUT, &value), VI_ERROR);
  EXPECT_TRUE(Calls().empty());
}

// Both selectors are malformed on purpose; a driver-wide attribute must not even parse them, so
// the calls succeed and only the two property calls are logged.
TEST_F(Attributes, DriverWideAttributesIgnoreTheSelector) {
  ViSession vi = Open();
  EXPECT_EQ(QORBRTDSimulator_SetAttributeViInt32(vi, "[[not a selector", QORBRTDSIMULATOR_ATTR_MODE, 1004), VI_SUCCESS);
  ViInt32 mode = 0;
  EXPECT_EQ(QORBRTDSimulator_GetAttributeViInt32(vi, "::", QORBRTDSIMULATOR_ATTR_MODE, &mode), VI_SUCCESS);
  EXPECT_EQ(mode, 1004);
  EXPECT_EQ(Calls(), (Calls_{"Root.put_Mode(1004)", "Root.get_Mode()"}));
}

TEST_F(Attributes, IdentityWithoutASession) {
  char text[256];
  EXPECT_EQ(QORBRTDSimulator_GetAttributeViString(VI_NULL, "", IVI_ATTR_SPECIFIC_DRIVER_PREFIX, sizeof text, text),
            VI_SUCCESS);
  EXPECT_STREQ(text, "QORBRTDSimulator");
  // With no buffer and size 0 the return value is the size needed: 16 characters of the prefix and
  // the terminator.
  EXPECT_EQ(QORBRTDSimulator_GetAttributeViString(VI_NULL, "", IVI_ATTR_SPECIFIC_DRIVER_PREFIX, 0, nullptr), 17);
  EXPECT_EQ(QORBRTDSimulator_GetAttributeViString(VI_NULL, "", IVI_ATTR_SPECIFIC_DRIVER_DESCRIPTION, sizeof text,
                                                  text), VI_SUCCESS);
  EXPECT_STREQ(text, "Fake RTD simulator driver");
  ViInt32 major = 0;
  EXPECT_EQ(QORBRTDSimulator_GetAttributeViInt32(VI_NULL, "", IVI_ATTR_SPECIFIC_DRIVER_CLASS_SPEC_MAJOR_VERSION,
                                                 &major), VI_SUCCESS);
  EXPECT_EQ(major, 1);
  // This attribute reaches the driver object, which refuses because it was never initialized; its
  // status and text come through and are recorded against VI_NULL.
  EXPECT_EQ(QORBRTDSimulator_GetAttributeViString(VI_NULL, "", IVI_ATTR_GROUP_CAPABILITIES, sizeof text, text),
            S(0xBFFA001D));
  EXPECT_EQ(ErrorOf(VI_NULL).text, "fake: not initialized");
  // The reads above were answered without initializing any driver.
  EXPECT_EQ(World().InitializeCount(), 0);
  EXPECT_EQ(World().LiveDrivers(), 0) << "the call's own driver object goes with the call";
  // The reset cannot be folded into the next line: make_unique builds the new registration before
  // the assignment destroys the old one, so both would exist at once.
  registration_.reset();  // one class object at a time
  registration_ = std::make_unique<fake::FakeDriverRegistration>(true);
  ASSERT_EQ(registration_->Result(), S_OK);
  EXPECT_EQ(QORBRTDSimulator_GetAttributeViString(VI_NULL, "", IVI_ATTR_SPECIFIC_DRIVER_VENDOR, sizeof text, text),
            VI_ERROR);
}

}  // namespace
}  // namespace capi_test
