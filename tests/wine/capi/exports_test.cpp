// Every export of QORBRTDSimulator.dll in one table, found by name (and by its ordinal,
// from 6 in table order) as a C program's loader finds it: the call a C program makes,
// the driver call it turns into, the results handed back and, for the functions that
// fill an out pointer, the null check that comes before the driver is reached.
#include <objbase.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "tests/wine/capi/capi_fixture.h"

namespace capi_test {
namespace {

// Row i of the table is expected at ordinal 6 + i, so init is 6 and the last of the 57 rows is 62.
// Moving a row, or inserting one before the end, shifts the expected ordinals of those after it.
constexpr int kFirstOrdinal = 6;

// GetModuleHandleW neither loads the DLL nor adds a reference: the DLL must already be in the
// process, and the handle must not be freed.
HMODULE DriverModule() { return GetModuleHandleW(L"QORBRTDSimulator.dll"); }

// The export by name, with the signature the public header declares; a missing export
// fails the calling row and the call then returns a status no export gives.
template <class F>
std::function<F> Via(const char* name) {
  // Exported names are matched with their case, so "reset" and "Reset" would be different
  // functions.
  FARPROC proc = GetProcAddress(DriverModule(), (std::string("QORBRTDSimulator_") + name).c_str());
  if (proc == nullptr) {
    // A non-fatal failure, because the fatal assertions can't be used in a function that returns a
    // value.
    ADD_FAILURE() << "QORBRTDSimulator_" << name << " is not exported";
    // Takes any arguments, so it fits every signature F. The row then also fails its status
    // comparison instead of calling through a null pointer.
    return [](auto...) { return S(0x7EEEEEEE); };
  }
  // Nothing checks that the exported function really has the signature F; the cast relies on the
  // header and the DLL agreeing.
  return reinterpret_cast<F*>(reinterpret_cast<void*>(proc));
}
// Uses the name twice: decltype takes the signature from the header's declaration without calling
// it, and #name becomes the text that is looked up in the DLL. A misspelt name therefore doesn't
// compile.
#define VIA(name) Via<decltype(QORBRTDSimulator_##name)>(#name)

// One export: its name without the prefix, a normal call and what must come of it, and optionally
// a call with a null out pointer. The row's position in the table counts too, as it gives the
// ordinal.
struct Row {
  const char* name;
  std::function<ViStatus(ViSession)> call;
  ViStatus status;
  // The fake driver's log for this call, compared whole and in order; an empty list means the
  // driver must not be reached. For SetAttributeViReal64 on "CH1-CH2" it shows that both channels
  // are looked up before the first is written.
  std::vector<std::string> driverCalls;
  std::function<void()> check = nullptr;  // the results handed back
  // The error text expected for the null call. It goes together with callWithNull: a null here
  // skips that call, and a text without a function to call would make the empty std::function
  // throw.
  const char* nullText = nullptr;
  std::function<ViStatus(ViSession)> callWithNull = nullptr;
};

// Outputs the rows fill and check.
struct Out {
  // Checks take no arguments, so the ClearError check finds the session here. It must be set
  // before the rows run; the sweep over bad handles leaves it VI_NULL and runs no checks.
  ViSession vi = VI_NULL;  // the test's session
  // Filled by the rows that open a session of their own. The checks of init and InitWithOptions
  // close it again, so it doesn't stay open behind the test's session.
  ViSession session = VI_NULL;
  // Neither VI_TRUE nor VI_FALSE, so a call that writes nothing is noticed.
  ViBoolean boolean = 7;
  // Not reset between most rows. The order of the table keeps a leftover from passing: the card
  // reads expect 77, 0, 1001, 0, -3 and 0 in turn, so each differs from the one before. Keep this
  // in mind when moving rows.
  ViInt32 int32 = -7;
  ViInt16 int16 = -7;
  ViReal64 real = -7;
  ViStatus code = -7;
  // Filled with '#' before each row in the main test, so a text check passes only if the call
  // wrote the text and its terminating zero.
  char text[256];
  char text2[256];
  // Eight elements, the size that the array rows pass to the export.
  ViReal64 array[8] = {};
  ViInt32 actual = -7;
  ViSession asSession = 0;
};

// The init functions take a non-const string, while the tests pass literals. This only removes the
// const; writing through the result would be undefined behaviour.
char* Res(const char* text) { return const_cast<char*>(text); }

// Builds the table anew on each call. The lambdas keep a reference to o, so it must outlive the
// rows. The exports are looked up when a row is called, not when the table is built, so a missing
// one is reported under the name of its own row.
std::vector<Row> Rows(Out& o) {
  // Gone once this function returns, which is why the PutPresetPoints row captures the array by
  // value and not by reference.
  const double points[] = {1, 2, 3};
  return {
      {"init", [&](ViSession) { return VIA(init)(Res("res"), 1, 0, &o.session); }, VI_SUCCESS,
       {"Driver.Initialize(res,-1,0,)"},
       [&] { EXPECT_NE(o.session, VI_NULL); QORBRTDSimulator_close(o.session); }},
      {"InitWithOptions",
       [&](ViSession) { return VIA(InitWithOptions)(Res("res"), 0, 1, "Cache=False", &o.session); },
       VI_SUCCESS, {"Driver.Initialize(res,0,-1,Cache=False)"},
       [&] { EXPECT_NE(o.session, VI_NULL); QORBRTDSimulator_close(o.session); }},
      {"close",
       [&](ViSession) {
         // Opens a session just to close it, so the test's own session stays usable for the rows
         // that follow. That is why the expected log holds an Initialize as well as the Close.
         QORBRTDSimulator_init(Res("x"), 0, 0, &o.session);
         return VIA(close)(o.session);
       },
       VI_SUCCESS, {"Driver.Initialize(x,0,0,)", "Driver.Close()"}, nullptr},
      {"error_message", [&](ViSession vi) { return VIA(error_message)(vi, S(0xBFFA0065), o.text); },
       VI_SUCCESS, {}, [&] { EXPECT_STREQ(o.text, "Unknown name in selector."); }},
      {"GetError",
       [&](ViSession vi) {
         // Plants the record that GetError must return. No driver is involved, so the expected log
         // is empty.
         IviSession_SetError(vi, S(0xBFFA0001), "recorded");
         return VIA(GetError)(vi, &o.code, sizeof o.text, o.text);
       },
       VI_SUCCESS, {}, [&] { EXPECT_EQ(o.code, S(0xBFFA0001)); EXPECT_STREQ(o.text, "recorded"); }},
      {"ClearError", [&](ViSession vi) { return VIA(ClearError)(vi); }, VI_SUCCESS, {},
       [&] { EXPECT_EQ(ErrorOf(o.vi).code, VI_SUCCESS); }},
      {"LockSession", [&](ViSession vi) { o.boolean = VI_FALSE; return VIA(LockSession)(vi, &o.boolean); },
       VI_SUCCESS, {}, [&] { EXPECT_EQ(o.boolean, VI_TRUE); }},
      {"UnlockSession", [&](ViSession vi) { return VIA(UnlockSession)(vi, &o.boolean); }, VI_SUCCESS, {},
       [&] { EXPECT_EQ(o.boolean, VI_FALSE); }},

      {"GetAttributeViBoolean",
       [&](ViSession vi) { return VIA(GetAttributeViBoolean)(vi, "", IVI_ATTR_CACHE, &o.boolean); },
       VI_SUCCESS, {"Operation.get_Cache()"}, [&] { EXPECT_EQ(o.boolean, VI_TRUE); },
       "Parameter AttributeValue is VI_NULL.",
       [](ViSession vi) { return VIA(GetAttributeViBoolean)(vi, "", IVI_ATTR_CACHE, nullptr); }},
      {"GetAttributeViInt32",
       [&](ViSession vi) { return VIA(GetAttributeViInt32)(vi, "", QORBRTDSIMULATOR_ATTR_DELAY, &o.int32); },
       VI_SUCCESS, {"Root.get_Delay()"}, [&] { EXPECT_EQ(o.int32, 250); },
       "Parameter AttributeValue is VI_NULL.",
       [](ViSession vi) { return VIA(GetAttributeViInt32)(vi, "", QORBRTDSIMULATOR_ATTR_DELAY, nullptr); }},
      {"GetAttributeViReal64",
       [&](ViSession vi) { return VIA(GetAttributeViReal64)(vi, "CH2", QORBRTDSIMULATOR_ATTR_OUTPUT, &o.real); },
       VI_SUCCESS, {"Channels.get_Item(CH2)", "Channel[CH2].get_Output()"}, [&] { EXPECT_EQ(o.real, 100.5); },
       "Parameter AttributeValue is VI_NULL.",
       [](ViSession vi) { return VIA(GetAttributeViReal64)(vi, "CH2", QORBRTDSIMULATOR_ATTR_OUTPUT, nullptr); }},
      {"GetAttributeViSession",
       [&](ViSession vi) { return VIA(GetAttributeViSession)(vi, "", IVI_ATTR_CACHE, &o.asSession); },
       S(0xBFFA0015), {}, [&] { EXPECT_EQ(o.asSession, 0u); }},
      {"GetAttributeViString",
       [&](ViSession vi) { return VIA(GetAttributeViString)(vi, "", IVI_ATTR_LOGICAL_NAME, sizeof o.text, o.text); },
       VI_SUCCESS, {"Operation.get_LogicalName()"}, [&] { EXPECT_STREQ(o.text, "FakeLogicalName"); }},
      {"SetAttributeViBoolean",
       [&](ViSession vi) { return VIA(SetAttributeViBoolean)(vi, "", IVI_ATTR_SIMULATE, 2); }, VI_SUCCESS,
       {"Operation.put_Simulate(-1)"}, nullptr},
      {"SetAttributeViInt32",
       [&](ViSession vi) { return VIA(SetAttributeViInt32)(vi, "", QORBRTDSIMULATOR_ATTR_MODE, 1003); },
       VI_SUCCESS, {"Root.put_Mode(1003)"}, nullptr},
      {"SetAttributeViReal64",
       [&](ViSession vi) { return VIA(SetAttributeViReal64)(vi, "CH1-CH2", QORBRTDSIMULATOR_ATTR_OUTPUT, 5.5); },
       VI_SUCCESS,
       {"Channels.get_Item(CH1)", "Channels.get_Item(CH2)", "Channel[CH1].put_Output(5.5)",
        "Channel[CH2].put_Output(5.5)"},
       nullptr},
      {"SetAttributeViSession",
       [&](ViSession vi) { return VIA(SetAttributeViSession)(vi, "", 1150008, 1); }, S(0xBFFA000C), {}, nullptr},
      {"SetAttributeViString",
       [&](ViSession vi) {
         // The channel is the value here, not the selector, so it reaches the driver as text and
         // no Channels.get_Item appears in the log.
         return VIA(SetAttributeViString)(vi, "", QORBRTDSIMULATOR_ATTR_TRIGGER_OUTPUT_REFERENCE_CHANNEL, "CH3");
       },
       VI_SUCCESS, {"Trigger.put_TriggerOutputReferenceChannel(CH3)"}, nullptr},

      {"Abort", [](ViSession vi) { return VIA(Abort)(vi); }, VI_SUCCESS, {"Root.Abort()"}, nullptr},
      {"Initiate", [](ViSession vi) { return VIA(Initiate)(vi); }, VI_SUCCESS, {"Root.Initiate()"}, nullptr},
      {"reset", [](ViSession vi) { return VIA(reset)(vi); }, VI_SUCCESS, {"Utility.Reset()"}, nullptr},
      {"ResetWithDefaults", [](ViSession vi) { return VIA(ResetWithDefaults)(vi); }, VI_SUCCESS,
       {"Utility.ResetWithDefaults()"}, nullptr},
      {"Disable", [](ViSession vi) { return VIA(Disable)(vi); }, VI_SUCCESS, {"Utility.Disable()"}, nullptr},
      {"SendSoftwareTrigger", [](ViSession vi) { return VIA(SendSoftwareTrigger)(vi); }, VI_SUCCESS,
       {"Trigger.SendSoftwareTrigger()"}, nullptr},
      {"CloseLogFile", [](ViSession vi) { return VIA(CloseLogFile)(vi); }, VI_SUCCESS,
       {"Platform.CloseLogFile()"}, nullptr},
      {"ClearInterchangeWarnings", [](ViSession vi) { return VIA(ClearInterchangeWarnings)(vi); }, VI_SUCCESS,
       {"Operation.ClearInterchangeWarnings()"}, nullptr},
      {"InvalidateAllAttributes", [](ViSession vi) { return VIA(InvalidateAllAttributes)(vi); }, VI_SUCCESS,
       {"Operation.InvalidateAllAttributes()"}, nullptr},
      {"ResetInterchangeCheck", [](ViSession vi) { return VIA(ResetInterchangeCheck)(vi); }, VI_SUCCESS,
       {"Operation.ResetInterchangeCheck()"}, nullptr},
      {"Load", [](ViSession vi) { return VIA(Load)(vi, 7); }, VI_SUCCESS, {"Calibration.Load(7)"}, nullptr},
      {"Save", [](ViSession vi) { return VIA(Save)(vi, 1, 4711); }, VI_SUCCESS, {"Calibration.Save(1,4711)"},
       nullptr},
      {"Write", [](ViSession vi) { return VIA(Write)(vi, "CH2", 1003, 2.5); }, VI_SUCCESS,
       {"Calibration.Write(CH2,1003,2.5)"}, nullptr},
      {"WriteFile", [](ViSession vi) { return VIA(WriteFile)(vi, 0, 4711, "data"); }, VI_SUCCESS,
       {"Calibration.WriteFile(0,4711,data)"}, nullptr},
      {"OpenLogFile", [](ViSession vi) { return VIA(OpenLogFile)(vi, "log.txt", "a"); }, VI_SUCCESS,
       {"Platform.OpenLogFile(log.txt,a)"}, nullptr},
      // The calibration card's channel goes to the driver as written: no selector.
      {"SetRawDac", [](ViSession vi) { return VIA(SetRawDac)(vi, "CH1-CH3", 12); }, VI_SUCCESS,
       {"Card.put_RawDac(CH1-CH3,12)"}, nullptr},
      {"SetRawDigipot", [](ViSession vi) { return VIA(SetRawDigipot)(vi, "CH2", 13); }, VI_SUCCESS,
       {"Card.put_RawDigipot(CH2,13)"}, nullptr},
      {"SetVoltageGain", [](ViSession vi) { return VIA(SetVoltageGain)(vi, "CH2", 1001); }, VI_SUCCESS,
       {"Card.put_VoltageGain(CH2,1001)"}, nullptr},
      {"SetCurrentGain", [](ViSession vi) { return VIA(SetCurrentGain)(vi, "CH2", 1000); }, VI_SUCCESS,
       {"Card.put_CurrentGain(CH2,1000)"}, nullptr},

      {"Read", [&](ViSession vi) { return VIA(Read)(vi, "CH1", 1009, &o.real); }, VI_SUCCESS,
       {"Calibration.Read(CH1,1009,0)"}, [&] { EXPECT_EQ(o.real, 0.25); }, "Parameter Value is VI_NULL.",
       [](ViSession vi) { return VIA(Read)(vi, "CH1", 1009, nullptr); }},
      {"GetRawDac", [&](ViSession vi) { return VIA(GetRawDac)(vi, "CH1", &o.int32); }, VI_SUCCESS,
       {"Card.get_RawDac(CH1)"}, [&] { EXPECT_EQ(o.int32, 77); }, "Parameter RawDac is VI_NULL.",
       [](ViSession vi) { return VIA(GetRawDac)(vi, "CH1", nullptr); }},
      {"GetRawDigipot", [&](ViSession vi) { return VIA(GetRawDigipot)(vi, "CH1", &o.int32); }, VI_SUCCESS,
       {"Card.get_RawDigipot(CH1)"}, [&] { EXPECT_EQ(o.int32, 0); }, "Parameter RawDigipot is VI_NULL.",
       [](ViSession vi) { return VIA(GetRawDigipot)(vi, "CH1", nullptr); }},
      {"GetVoltageGain", [&](ViSession vi) { return VIA(GetVoltageGain)(vi, "CH4", &o.int32); }, VI_SUCCESS,
       {"Card.get_VoltageGain(CH4)"}, [&] { EXPECT_EQ(o.int32, 1001); }, "Parameter VoltageGain is VI_NULL.",
       [](ViSession vi) { return VIA(GetVoltageGain)(vi, "CH4", nullptr); }},
      {"GetCurrentGain", [&](ViSession vi) { return VIA(GetCurrentGain)(vi, "CH1", &o.int32); }, VI_SUCCESS,
       {"Card.get_CurrentGain(CH1)"}, [&] { EXPECT_EQ(o.int32, 0); }, "Parameter CurrentGain is VI_NULL.",
       [](ViSession vi) { return VIA(GetCurrentGain)(vi, "CH1", nullptr); }},
      {"GetRawVoltage", [&](ViSession vi) { return VIA(GetRawVoltage)(vi, "CH1", &o.int32); }, VI_SUCCESS,
       {"Card.get_RawVoltage(CH1)"}, [&] { EXPECT_EQ(o.int32, -3); }, "Parameter RawVoltage is VI_NULL.",
       [](ViSession vi) { return VIA(GetRawVoltage)(vi, "CH1", nullptr); }},
      {"GetRawCurrent", [&](ViSession vi) { return VIA(GetRawCurrent)(vi, "CH1", &o.int32); }, VI_SUCCESS,
       {"Card.get_RawCurrent(CH1)"}, [&] { EXPECT_EQ(o.int32, 0); }, "Parameter RawCurrent is VI_NULL.",
       [](ViSession vi) { return VIA(GetRawCurrent)(vi, "CH1", nullptr); }},

      {"GetChannelName", [&](ViSession vi) { return VIA(GetChannelName)(vi, 2, sizeof o.text, o.text); },
       VI_SUCCESS, {"Channels.get_Name(2)"}, [&] { EXPECT_STREQ(o.text, "CH2"); }},
      {"ReadFile", [&](ViSession vi) { return VIA(ReadFile)(vi, 2, sizeof o.text, o.text); }, VI_SUCCESS,
       {"Calibration.ReadFile(2,<null>)"}, [&] { EXPECT_STREQ(o.text, "cal data"); }},
      {"GetNextCoercionRecord", [&](ViSession vi) { return VIA(GetNextCoercionRecord)(vi, sizeof o.text, o.text); },
       VI_SUCCESS, {"Operation.GetNextCoercionRecord()"}, [&] { EXPECT_STREQ(o.text, "fake coercion"); }},
      {"GetNextInterchangeWarning",
       [&](ViSession vi) { return VIA(GetNextInterchangeWarning)(vi, sizeof o.text, o.text); }, VI_SUCCESS,
       {"Operation.GetNextInterchangeWarning()"}, [&] { EXPECT_STREQ(o.text, "fake warning"); }},

      {"error_query",
       [&](ViSession vi) {
         // The expected log shows this -5, so the caller's number is passed in to the driver
         // before 42 replaces it. The text buffer isn't handed on: the driver sees a null string
         // there.
         o.int32 = -5;
         return VIA(error_query)(vi, &o.int32, o.text);
       },
       VI_SUCCESS, {"Utility.ErrorQuery(-5,<null>)"},
       [&] { EXPECT_EQ(o.int32, 42); EXPECT_STREQ(o.text, "queried error"); }, "Parameter ErrorCode is VI_NULL.",
       [&](ViSession vi) { return VIA(error_query)(vi, nullptr, o.text); }},
      {"self_test",
       [&](ViSession vi) {
         // The 16-bit -1 must arrive at the driver as -1, with its sign kept. On the way back the
         // driver's 0x51234 is cut to 0x1234.
         o.int16 = -1;
         return VIA(self_test)(vi, &o.int16, o.text);
       },
       VI_SUCCESS, {"Utility.SelfTest(-1,<null>)"},
       [&] { EXPECT_EQ(o.int16, 0x1234); EXPECT_STREQ(o.text, "fake message"); }, "Parameter TestResult is VI_NULL.",
       [&](ViSession vi) { return VIA(self_test)(vi, nullptr, o.text); }},
      {"revision_query", [&](ViSession vi) { return VIA(revision_query)(vi, o.text, o.text2); }, VI_SUCCESS,
       {"Identity.get_Revision()", "Identity.get_InstrumentFirmwareRevision()"},
       [&] { EXPECT_STREQ(o.text, "3.13.0"); EXPECT_STREQ(o.text2, "fw 1.2"); }},

      {"ConfigureTemperature", [](ViSession vi) { return VIA(ConfigureTemperature)(vi, "CH1", 1001, 1002); },
       VI_SUCCESS, {"Channels.get_Item(CH1)", "Channel[CH1].ConfigureTemperature(1001,1002)"}, nullptr},
      {"ResetOverCurrent", [](ViSession vi) { return VIA(ResetOverCurrent)(vi, "CH3"); }, VI_SUCCESS,
       {"Channels.get_Item(CH3)", "Channel[CH3].ResetOverCurrent()"}, nullptr},
      {"Configure", [](ViSession vi) { return VIA(Configure)(vi, "CH1", 1, 2, 3); }, VI_SUCCESS,
       {"Channels.get_Item(CH1)", "Ramp[CH1].Configure(1,2,3)"}, nullptr},
      {"PutPresetPoints", [points](ViSession vi) { return VIA(PutPresetPoints)(vi, "CH1", 3, points); },
       VI_SUCCESS, {"Channels.get_Item(CH1)", "Preset[CH1].PutPresetPoints([1,2,3])"}, nullptr},

      {"GetCoefficients",
       [&](ViSession vi) { return VIA(GetCoefficients)(vi, "CH1", 8, o.array, &o.actual); }, VI_SUCCESS,
       {"Channels.get_Item(CH1)", "Channel[CH1].GetCoefficients(<null>)"},
       [&] { EXPECT_EQ(o.actual, 3); EXPECT_EQ(o.array[2], 3.5); }, "Parameter RTDActualSize is VI_NULL.",
       [&](ViSession vi) { return VIA(GetCoefficients)(vi, "CH1", 8, o.array, nullptr); }},
      {"GetPresetPoints",
       [&](ViSession vi) { return VIA(GetPresetPoints)(vi, "CH2", 8, o.array, &o.actual); }, VI_SUCCESS,
       {"Channels.get_Item(CH2)", "Preset[CH2].GetPresetPoints(<null>)"},
       [&] { EXPECT_EQ(o.actual, 2); EXPECT_EQ(o.array[1], -99999); },
       "Parameter PresetPointsActualSize is VI_NULL.",
       [&](ViSession vi) { return VIA(GetPresetPoints)(vi, "CH2", 8, o.array, nullptr); }},
  };
}

using ExportTable = FakeDriverTest;

// Goes through the table twice over: the normal call with its log and results and, where a row has
// a null text, the call with a null pointer. One session serves all rows.
TEST_F(ExportTable, EveryExportCallsTheDriverAndHandsBackItsResults) {
  ViSession vi = Open();
  // These settings are the values that the rows' checks expect, so the two must be changed
  // together. For example, Root.Delay is what the GetAttributeViInt32 row reads as 250.
  World().Set("Root.Delay", 250L);
  World().Set("Channel[CH2].Output", 100.5);
  World().Set("Card.RawDac@CH1", 77L);
  World().Set("Card.VoltageGain@CH4", 1001L);
  World().Set("Card.RawVoltage@CH1", -3L);
  World().Set("Utility.ErrorQuery.Code", 42L);
  World().Set("Utility.ErrorQuery.Message", std::wstring(L"queried error"));
  World().Set("Utility.SelfTest.Code", 0x51234L);  // only the low 16 bits come back
  World().Set("Preset[CH2].Points", std::vector<double>{99999, -99999});
  Out out;
  // Has to come before the rows run, but not before Rows is called, since the lambdas refer to out
  // itself.
  out.vi = vi;
  std::vector<Row> rows = Rows(out);
  // Stops the test at once, because with a row too many or too few the ordinal comparisons would
  // no longer mean anything.
  ASSERT_EQ(rows.size(), 57u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.name);
    std::string name = std::string("QORBRTDSimulator_") + row.name;
    // Both lookups must lead to the same address. MAKEINTRESOURCEA puts the number where
    // GetProcAddress expects a name, which is how it asks for an ordinal. If both lookups found
    // nothing they would compare equal, but the row's call then reports the missing name.
    EXPECT_EQ(GetProcAddress(DriverModule(), MAKEINTRESOURCEA(kFirstOrdinal + i)),
              GetProcAddress(DriverModule(), name.c_str()))
        << "ordinal " << kFirstOrdinal + i;
    // Leaves only this row's calls in the log, whatever the previous row or its check did.
    World().ClearCalls();
    std::memset(out.text, '#', sizeof out.text);
    EXPECT_EQ(row.call(vi), row.status);
    // Must come before the check: the checks of init and InitWithOptions close a session, which
    // would add a Driver.Close() to the log.
    EXPECT_EQ(Calls(), row.driverCalls);
    if (row.check) row.check();
    if (row.nullText == nullptr) continue;
    World().ClearCalls();
    // The error is marked before the call and read after it, so an untouched record can't pass for
    // the one the null check has to leave.
    MarkError(vi);
    EXPECT_EQ(row.callWithNull(vi), S(0xBFFA0058));
    ErrorRecord error = ErrorOf(vi);
    EXPECT_EQ(error.code, S(0xBFFA0058));
    EXPECT_EQ(error.text, row.nullText);
    // The log was cleared just before the null call, so a single entry means the pointer was
    // looked at too late.
    EXPECT_TRUE(Calls().empty()) << "the driver was reached despite the null pointer";
  }
}

// A failing driver call leaves the caller's outputs as they were.
TEST_F(ExportTable, FailedCallsHandNothingBack) {
  ViSession vi = Open();
  // The failure code and the status expected below share their low 16 bits: 0x80044215 from the
  // driver comes back as 0xBFFA4215. The four functions failed here cover a number, a text, an
  // array with its size, and a value passed both ways.
  World().Fail("Card.get_RawDac", S(0x80044215), L"fake: time-out");
  World().Fail("Channels.get_Name", S(0x80044215), L"fake: time-out");
  World().Fail("Channel.GetCoefficients", S(0x80044215), L"fake: time-out");
  World().Fail("Utility.ErrorQuery", S(0x80044215), L"fake: time-out");
  ViInt32 value = -7;
  EXPECT_EQ(QORBRTDSimulator_GetRawDac(vi, "CH1", &value), S(0xBFFA4215));
  EXPECT_EQ(value, -7);
  // A real text, not an empty buffer, so that even clearing the first character on failure would
  // be noticed.
  char text[8] = "keep";
  EXPECT_EQ(QORBRTDSimulator_GetChannelName(vi, 1, sizeof text, text), S(0xBFFA4215));
  EXPECT_STREQ(text, "keep");
  double array[2] = {-7, -7};
  ViInt32 actual = -7;
  EXPECT_EQ(QORBRTDSimulator_GetCoefficients(vi, "CH1", 2, array, &actual), S(0xBFFA4215));
  // The size must stay as it was too, so a caller can't take it for a count of valid elements.
  EXPECT_EQ(actual, -7);
  EXPECT_EQ(array[0], -7);
  // This number also goes in to the driver, so it must come back as the caller's own 5 and not as
  // something the failed call produced.
  ViInt32 code = 5;
  EXPECT_EQ(QORBRTDSimulator_error_query(vi, &code, text), S(0xBFFA4215));
  EXPECT_EQ(code, 5);
  // The driver's own description must be in the session's record after the last of the failures.
  EXPECT_EQ(ErrorOf(vi).text, "fake: time-out");
}

// Handles that are no sessions (none, never made, closed), from the test's thread and
// from threads in each kind of apartment: every export refuses them with the lookup's
// status before reaching a driver, but for those that need no session.
TEST_F(ExportTable, HandlesThatAreNoSessionsAreRefusedFromEveryKindOfThread) {
  constexpr ViStatus kInvalidSession = S(0xBFFA1190);
  // A handle that was valid once, to show that closing a session really ends its use and not just
  // that odd numbers are refused.
  ViSession closed = Open();
  ASSERT_EQ(Close(closed), VI_SUCCESS);
  // The session's own rows open and close sessions of their own: no handle is given.
  const std::set<std::string> ownSession = {"init", "InitWithOptions", "close"};
  // Rows whose outcome does not depend on a session, and what VI_NULL gives.
  const std::map<std::string, std::pair<ViStatus, ViStatus>> noSession = {
      {"error_message", {VI_SUCCESS, VI_SUCCESS}},
      {"GetError", {kInvalidSession, VI_SUCCESS}},  // VI_NULL: the thread's own record
      {"ClearError", {kInvalidSession, VI_SUCCESS}},
      {"GetAttributeViSession", {S(0xBFFA0015), S(0xBFFA0015)}},
      {"SetAttributeViSession", {S(0xBFFA000C), S(0xBFFA000C)}},
  };
  // Tries every row with every bad handle on the thread that calls it. Outputs are local to each
  // sweep, but the fake's log is shared, so sweeps must run one after another; two at once would
  // clear and read each other's calls.
  const auto sweep = [&](const char* thread) {
    Out out;
    // In turn: no handle, two numbers that no session was given, one of them with all bits set,
    // and the closed session.
    for (ViSession handle : {ViSession(VI_NULL), ViSession(0x7FFF1234), ViSession(0xFFFFFFFF), closed}) {
      for (const Row& row : Rows(out)) {
        // These rows ignore the handle they are given and would succeed, so they say nothing about
        // it. The close function is tried directly after the loop instead.
        if (ownSession.count(row.name) != 0) continue;
        SCOPED_TRACE(std::string(thread) + ", " + row.name + ", handle " + std::to_string(handle));
        World().ClearCalls();
        ViStatus expected = kInvalidSession;
        auto special = noSession.find(row.name);
        // The pair holds the status for other handles first and the one for VI_NULL second.
        // GetError, for example, must give VI_SUCCESS for VI_NULL but the invalid session status
        // for 0x7FFF1234.
        if (special != noSession.end()) expected = handle == VI_NULL ? special->second.second : special->second.first;
        // Only the status and the log are compared. The rows' checks aren't run, as they expect
        // the results of a working session.
        EXPECT_EQ(row.call(handle), expected);
        EXPECT_TRUE(Calls().empty()) << "a driver was reached";
      }
      EXPECT_EQ(QORBRTDSimulator_close(handle), kInvalidSession);
    }
  };
  sweep("test's thread");
  // Makes no CoInitializeEx call of its own. Each thread is joined at once, which keeps the sweeps
  // from overlapping.
  std::thread([&] { sweep("no COM"); }).join();
  std::thread([&] {
    // If this fails, the assertion returns from the lambda, so neither the sweep nor the
    // CoUninitialize that would have no matching initialization is run.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    sweep("multithreaded apartment");
    CoUninitialize();
  }).join();
  std::thread([&] {
    // The thread runs no message loop. The sweep can do without one, as a refused handle must not
    // lead to any call on a driver object.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    sweep("single-threaded apartment");
    CoUninitialize();
  }).join();
}

}  // namespace
}  // namespace capi_test
