// The C functions over the driver itself: every export in simulation, the card
// operations against the card emulator (in this process, on a loopback address), and
// many threads on one session.
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "tests/wine/capi/real_driver_fixture.h"

namespace capi_test {
namespace {

// One C call with the status it must return. Rows in a table run in order on a single session, so
// a row may lean on what an earlier one left behind: "output read" expects the 123.5 that "output
// written" put on CH2.
struct Row {
  const char* what;
  std::function<ViStatus(ViSession)> call;
  ViStatus status;
  // An empty function, so a row that stops after the status runs no check. For rows with outputs,
  // the check looks at the shared locals the call filled, or at the emulated card.
  std::function<void()> check = nullptr;
};

// Runs a table on one session. A failing row is reported and the loop goes on, so one wrong export
// doesn't hide the results of the rest, though rows that build on it may then fail too.
void RunRows(ViSession vi, const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The status is kept in a variable because it is needed twice, and the call must happen only
    // once. The error text is fetched only when the comparison fails, before another row can
    // change the record.
    ViStatus status = row.call(vi);
    EXPECT_EQ(status, row.status) << ErrorOf(vi).text;
    // With an unexpected status the outputs may still hold an earlier row's values, so checking
    // them would only add misleading failures. The test is against the expected status, not
    // VI_SUCCESS: a row that expects an error can have a check as well, as "Initiate refused"
    // does.
    if (status == row.status && row.check) row.check();
  }
}

// The order of the table matters in several places: ClearError comes before GetError, which then
// expects VI_SUCCESS; LockSession comes before UnlockSession; OpenLogFile before CloseLogFile; and
// Configure sets the end resistance of 10 on CH1 that the next row reads. New rows belong where
// they don't disturb such pairs.
TEST_F(RealDriverTest, EveryExportInSimulation) {
  ViSession vi = OpenSimulated();
  // The starting values 7 and -7 are none that a check expects, so an output the call didn't touch
  // makes the check fail. Where an earlier row may already have left the expected value, as with
  // the many reads that give 0, the row sets its variable back to -7 before the call.
  ViBoolean b = 7;
  ViInt32 i = -7;
  ViInt16 s = -7;
  ViReal64 r = -7;
  ViSession asSession = 0;
  ViStatus code = -7;
  // Shared by all rows that return text; each check reads it right after its own call. Functions
  // such as error_message and self_test are given no size, so the buffer must be big enough for
  // whatever they write. The second buffer is for revision_query, which returns two texts.
  char t[256];
  char t2[256];
  // Four elements, matching the size of 4 that the rows pass. GetCoefficients reports 3 in actual.
  double array[4] = {-7, -7, -7, -7};
  ViInt32 actual = -7;
  // The length must agree with the count of 2 that the PutPresetPoints row passes.
  const double points[] = {100, 200};
  char logName[MAX_PATH];
  // GetTempPathA ends the path with a backslash, so the file name can be appended directly.
  GetTempPathA(MAX_PATH, logName);
  std::strcat(logName, "capi_driver_test.log");
  // The lambdas hold references to the locals above, so the table must not outlive this function.
  // Each receives the session as v from RunRows.
  const std::vector<Row> rows = {
      {"error_message", [&](ViSession v) { return QORBRTDSimulator_error_message(v, S(0xBFFA0066), t); }, VI_SUCCESS,
       [&] { EXPECT_STREQ(t, "The repeated capability selector is badly-formed."); }},
      {"ClearError", [&](ViSession v) { return QORBRTDSimulator_ClearError(v); }, VI_SUCCESS},
      {"GetError", [&](ViSession v) { return QORBRTDSimulator_GetError(v, &code, sizeof t, t); }, VI_SUCCESS,
       [&] { EXPECT_EQ(code, VI_SUCCESS); }},
      {"LockSession",
       [&](ViSession v) {
         b = VI_FALSE;  // the caller holds no lock yet
         // The UnlockSession row passes the same b on, so what this call writes there is the input
         // of the next row.
         return QORBRTDSimulator_LockSession(v, &b);
       },
       VI_SUCCESS},
      {"UnlockSession", [&](ViSession v) { return QORBRTDSimulator_UnlockSession(v, &b); }, VI_SUCCESS},
      {"simulate", [&](ViSession v) { return QORBRTDSimulator_GetAttributeViBoolean(v, "", IVI_ATTR_SIMULATE, &b); },
       VI_SUCCESS, [&] { EXPECT_EQ(b, VI_TRUE); }},
      {"channel count",
       [&](ViSession v) { return QORBRTDSimulator_GetAttributeViInt32(v, "", QORBRTDSIMULATOR_ATTR_CHANNEL_COUNT, &i); },
       VI_SUCCESS, [&] { EXPECT_EQ(i, 8); }},
      {"output written",
       [&](ViSession v) { return QORBRTDSimulator_SetAttributeViReal64(v, "CH2", QORBRTDSIMULATOR_ATTR_OUTPUT, 123.5); },
       VI_SUCCESS},
      {"output read",
       [&](ViSession v) { return QORBRTDSimulator_GetAttributeViReal64(v, "CH2", QORBRTDSIMULATOR_ATTR_OUTPUT, &r); },
       VI_SUCCESS, [&] { EXPECT_EQ(r, 123.5); }},
      {"session accessor",
       [&](ViSession v) { return QORBRTDSimulator_GetAttributeViSession(v, "", IVI_ATTR_CACHE, &asSession); },
       S(0xBFFA0015)},
      {"session setter", [&](ViSession v) { return QORBRTDSimulator_SetAttributeViSession(v, "", 1150008, 0); },
       S(0xBFFA000C)},
      {"prefix",
       [&](ViSession v) { return QORBRTDSimulator_GetAttributeViString(v, "", IVI_ATTR_SPECIFIC_DRIVER_PREFIX, sizeof t, t); },
       VI_SUCCESS, [&] { EXPECT_STREQ(t, "QORBRTDSimulator"); }},
      {"serial number",
       [&](ViSession v) { return QORBRTDSimulator_GetAttributeViString(v, "", QORBRTDSIMULATOR_ATTR_SERIAL_NUMBER, sizeof t, t); },
       VI_SUCCESS, [&] { EXPECT_STREQ(t, "Not available in Simulation Mode"); }},
      {"range check", [&](ViSession v) { return QORBRTDSimulator_SetAttributeViBoolean(v, "", IVI_ATTR_RANGE_CHECK, VI_FALSE); },
       VI_SUCCESS},
      {"mode", [&](ViSession v) { return QORBRTDSimulator_SetAttributeViInt32(v, "", QORBRTDSIMULATOR_ATTR_MODE, 1002); },
       VI_SUCCESS},
      {"reference channel",
       [&](ViSession v) {
         // The empty selector addresses the session as a whole; the channel is the value being
         // written, not the place it is written to.
         return QORBRTDSimulator_SetAttributeViString(v, "", QORBRTDSIMULATOR_ATTR_TRIGGER_OUTPUT_REFERENCE_CHANNEL, "CH2");
       },
       VI_SUCCESS},
      {"Abort", [](ViSession v) { return QORBRTDSimulator_Abort(v); }, VI_SUCCESS},
      {"Initiate", [](ViSession v) { return QORBRTDSimulator_Initiate(v); }, VI_SUCCESS},
      {"reset", [](ViSession v) { return QORBRTDSimulator_reset(v); }, VI_SUCCESS},
      {"ResetWithDefaults", [](ViSession v) { return QORBRTDSimulator_ResetWithDefaults(v); }, VI_SUCCESS},
      {"Disable", [](ViSession v) { return QORBRTDSimulator_Disable(v); }, VI_SUCCESS},
      {"SendSoftwareTrigger", [](ViSession v) { return QORBRTDSimulator_SendSoftwareTrigger(v); }, VI_SUCCESS},
      {"OpenLogFile", [&](ViSession v) { return QORBRTDSimulator_OpenLogFile(v, logName, "w"); }, VI_SUCCESS},
      {"CloseLogFile", [](ViSession v) { return QORBRTDSimulator_CloseLogFile(v); }, VI_SUCCESS},
      {"ClearInterchangeWarnings", [](ViSession v) { return QORBRTDSimulator_ClearInterchangeWarnings(v); }, VI_SUCCESS},
      {"InvalidateAllAttributes", [](ViSession v) { return QORBRTDSimulator_InvalidateAllAttributes(v); }, VI_SUCCESS},
      {"ResetInterchangeCheck", [](ViSession v) { return QORBRTDSimulator_ResetInterchangeCheck(v); }, VI_SUCCESS},
      {"Load", [](ViSession v) { return QORBRTDSimulator_Load(v, 1); }, VI_SUCCESS},
      {"Save", [](ViSession v) { return QORBRTDSimulator_Save(v, 1, 0); }, VI_SUCCESS},
      {"Write", [](ViSession v) { return QORBRTDSimulator_Write(v, "CH1", 1000, 1.0); }, VI_SUCCESS},
      {"WriteFile", [](ViSession v) { return QORBRTDSimulator_WriteFile(v, 1, 0, "data"); }, VI_SUCCESS},
      {"SetRawDac", [](ViSession v) { return QORBRTDSimulator_SetRawDac(v, "CH1", 1); }, VI_SUCCESS},
      {"SetRawDigipot", [](ViSession v) { return QORBRTDSimulator_SetRawDigipot(v, "CH1", 1); }, VI_SUCCESS},
      {"SetVoltageGain", [](ViSession v) { return QORBRTDSimulator_SetVoltageGain(v, "CH1", 1001); }, VI_SUCCESS},
      {"SetCurrentGain", [](ViSession v) { return QORBRTDSimulator_SetCurrentGain(v, "CH1", 1001); }, VI_SUCCESS},
      // Raw reads in simulation give 0; the constant read leaves its starting 0.
      {"Read", [&](ViSession v) { r = -7; return QORBRTDSimulator_Read(v, "CH1", 1000, &r); }, VI_SUCCESS,
       [&] { EXPECT_EQ(r, 0.0); }},
      {"GetRawDac", [&](ViSession v) { i = -7; return QORBRTDSimulator_GetRawDac(v, "CH1", &i); }, VI_SUCCESS,
       [&] { EXPECT_EQ(i, 0); }},
      {"GetRawDigipot", [&](ViSession v) { i = -7; return QORBRTDSimulator_GetRawDigipot(v, "CH1", &i); }, VI_SUCCESS,
       [&] { EXPECT_EQ(i, 0); }},
      {"GetVoltageGain", [&](ViSession v) { i = -7; return QORBRTDSimulator_GetVoltageGain(v, "CH1", &i); }, VI_SUCCESS,
       [&] { EXPECT_EQ(i, 0); }},
      {"GetCurrentGain", [&](ViSession v) { i = -7; return QORBRTDSimulator_GetCurrentGain(v, "CH1", &i); }, VI_SUCCESS,
       [&] { EXPECT_EQ(i, 0); }},
      {"GetRawVoltage", [&](ViSession v) { i = -7; return QORBRTDSimulator_GetRawVoltage(v, "CH1", &i); }, VI_SUCCESS,
       [&] { EXPECT_EQ(i, 0); }},
      {"GetRawCurrent", [&](ViSession v) { i = -7; return QORBRTDSimulator_GetRawCurrent(v, "CH1", &i); }, VI_SUCCESS,
       [&] { EXPECT_EQ(i, 0); }},
      {"GetChannelName", [&](ViSession v) { return QORBRTDSimulator_GetChannelName(v, 8, sizeof t, t); }, VI_SUCCESS,
       [&] { EXPECT_STREQ(t, "CH8"); }},
      {"ReadFile", [&](ViSession v) { return QORBRTDSimulator_ReadFile(v, 1, sizeof t, t); }, VI_SUCCESS,
       [&] { EXPECT_STREQ(t, ""); }},
      {"GetNextCoercionRecord", [&](ViSession v) { return QORBRTDSimulator_GetNextCoercionRecord(v, sizeof t, t); },
       VI_SUCCESS},
      {"GetNextInterchangeWarning",
       [&](ViSession v) { return QORBRTDSimulator_GetNextInterchangeWarning(v, sizeof t, t); }, VI_SUCCESS},
      {"error_query", [&](ViSession v) { i = -7; return QORBRTDSimulator_error_query(v, &i, t); }, VI_SUCCESS,
       [&] { EXPECT_EQ(i, 0); }},
      {"self_test", [&](ViSession v) { s = -7; return QORBRTDSimulator_self_test(v, &s, t); }, VI_SUCCESS,
       [&] { EXPECT_EQ(s, 0); }},
      {"revision_query", [&](ViSession v) { return QORBRTDSimulator_revision_query(v, t, t2); }, VI_SUCCESS,
       [&] { EXPECT_STRNE(t, ""); EXPECT_STREQ(t2, "Not available while simulating"); }},
      {"ConfigureTemperature", [](ViSession v) { return QORBRTDSimulator_ConfigureTemperature(v, "CH1-CH3", 1001, 1002); },
       VI_SUCCESS},
      {"ConfigureTemperature on an unknown channel",
       [](ViSession v) { return QORBRTDSimulator_ConfigureTemperature(v, "CH1,CH9", 1001, 1002); }, S(0xBFFA0067)},
      {"ResetOverCurrent", [](ViSession v) { return QORBRTDSimulator_ResetOverCurrent(v, "CH1"); }, VI_SUCCESS},
      {"Configure", [](ViSession v) { return QORBRTDSimulator_Configure(v, "CH1", 10, 1, 20); }, VI_SUCCESS},
      {"end resistance",
       [&](ViSession v) { return QORBRTDSimulator_GetAttributeViReal64(v, "CH1", QORBRTDSIMULATOR_ATTR_END_RESISTANCE, &r); },
       VI_SUCCESS, [&] { EXPECT_EQ(r, 10.0); }},
      {"PutPresetPoints", [&](ViSession v) { return QORBRTDSimulator_PutPresetPoints(v, "CH1", 2, points); }, VI_SUCCESS},
      {"GetCoefficients", [&](ViSession v) { return QORBRTDSimulator_GetCoefficients(v, "CH1", 4, array, &actual); },
       VI_SUCCESS, [&] { EXPECT_EQ(actual, 3); EXPECT_EQ(array[0], 0.0); }},
      // Only a card knows its preset points.
      {"GetPresetPoints", [&](ViSession v) { return QORBRTDSimulator_GetPresetPoints(v, "CH1", 4, array, &actual); },
       S(0xBFFA4001)},
  };
  RunRows(vi, rows);
  // This has to wait for the CloseLogFile row, since an open file may refuse deletion. The result
  // is ignored: a file that isn't there is no failure.
  DeleteFileA(logName);
}

// Writes are checked in the emulator's own state through card_, not by reading them back through
// the driver, which could answer from a value it kept. Reads then follow on what earlier rows
// wrote: the RTD type read on CH3 expects the 1001 that ConfigureTemperature set on CH1-CH3.
TEST_F(RealDriverTest, CardOperationsReachTheCard) {
  // The last row finds its error record through sessions_.front(), so this must stay the first
  // session the test opens.
  ViSession vi = OpenOnEmulator();
  ViInt32 i = -7;
  ViReal64 r = -7;
  char t[256];
  // Has room for more points than the card returns: the row passes 12, actual becomes 3, and index
  // 2 holds the last point, 30.
  double array[12];
  ViInt32 actual = -7;
  const double points[] = {10, 20, 30};
  const std::vector<Row> rows = {
      {"output", [](ViSession v) { return QORBRTDSimulator_SetAttributeViReal64(v, "CH2", QORBRTDSIMULATOR_ATTR_OUTPUT, 1234.5); },
       VI_SUCCESS, [&] { EXPECT_EQ(card_->Channel(2).output, 1234.5); }},
      {"output read",
       [&](ViSession v) { return QORBRTDSimulator_GetAttributeViReal64(v, "CH2", QORBRTDSIMULATOR_ATTR_OUTPUT, &r); },
       VI_SUCCESS, [&] { EXPECT_EQ(r, 1234.5); }},
      {"ConfigureTemperature", [](ViSession v) { return QORBRTDSimulator_ConfigureTemperature(v, "CH1-CH3", 1001, 1002); },
       VI_SUCCESS,
       [&] {
         // The selector "CH1-CH3" includes both ends, so channels 1, 2 and 3 must each have
         // received both settings.
         for (int ch = 1; ch <= 3; ++ch) {
           EXPECT_EQ(card_->Channel(ch).rtdType, 1001);
           EXPECT_EQ(card_->Channel(ch).unit, 1002);
         }
         // The first channel past the range must be untouched, which catches a range expanded one
         // too far. This relies on channel 4 not starting out with type 1001.
         EXPECT_NE(card_->Channel(4).rtdType, 1001);
       }},
      {"enable two", [](ViSession v) { return QORBRTDSimulator_SetAttributeViBoolean(v, "CH1,CH4", QORBRTDSIMULATOR_ATTR_ENABLED, VI_TRUE); },
       VI_SUCCESS, [&] { EXPECT_TRUE(card_->Channel(1).enabled); EXPECT_TRUE(card_->Channel(4).enabled); }},
      {"rtd type read",
       [&](ViSession v) { return QORBRTDSimulator_GetAttributeViInt32(v, "CH3", QORBRTDSIMULATOR_ATTR_RTD_TYPE, &i); },
       VI_SUCCESS, [&] { EXPECT_EQ(i, 1001); }},
      {"mode", [](ViSession v) { return QORBRTDSimulator_SetAttributeViInt32(v, "", QORBRTDSIMULATOR_ATTR_MODE, 1003); },
       VI_SUCCESS, [&] { EXPECT_EQ(card_->State().mode, 1003); }},
      {"Configure", [](ViSession v) { return QORBRTDSimulator_Configure(v, "CH5", 100, 2, 50); }, VI_SUCCESS,
       [&] { EXPECT_EQ(card_->Channel(5).endResistance, 100); EXPECT_EQ(card_->Channel(5).rampTime, 2); }},
      {"PutPresetPoints", [&](ViSession v) { return QORBRTDSimulator_PutPresetPoints(v, "CH6", 3, points); }, VI_SUCCESS,
       [&] { EXPECT_EQ(card_->Channel(6).presetPoints, (std::vector<double>{10, 20, 30})); }},
      {"GetPresetPoints", [&](ViSession v) { return QORBRTDSimulator_GetPresetPoints(v, "CH6", 12, array, &actual); },
       VI_SUCCESS, [&] { EXPECT_EQ(actual, 3); EXPECT_EQ(array[2], 30); }},
      {"calibration mode", [](ViSession v) { return QORBRTDSimulator_SetAttributeViBoolean(v, "", QORBRTDSIMULATOR_ATTR_CAL_MODE, VI_TRUE); },
       VI_SUCCESS, [&] { EXPECT_TRUE(card_->State().calMode); }},
      {"SetRawDac", [](ViSession v) { return QORBRTDSimulator_SetRawDac(v, "CH1", 5); }, VI_SUCCESS,
       [&] { EXPECT_EQ(card_->Channel(1).rawDac, 5); }},
      {"GetRawDac", [&](ViSession v) { return QORBRTDSimulator_GetRawDac(v, "CH1", &i); }, VI_SUCCESS,
       [&] { EXPECT_EQ(i, 5); }},
      {"serial number",
       [&](ViSession v) { return QORBRTDSimulator_GetAttributeViString(v, "", QORBRTDSIMULATOR_ATTR_SERIAL_NUMBER, sizeof t, t); },
       VI_SUCCESS, [&] { EXPECT_STRNE(t, ""); }},
      {"self_test", [&](ViSession v) { ViInt16 result = -1; return QORBRTDSimulator_self_test(v, &result, t); }, VI_SUCCESS},
      // The card refuses to run in the open mode; its refusal comes back as the
      // driver's specific error with the card's message.
      {"mode open", [](ViSession v) { return QORBRTDSimulator_SetAttributeViInt32(v, "", QORBRTDSIMULATOR_ATTR_MODE, 1000); },
       VI_SUCCESS},
      {"Initiate refused", [](ViSession v) { return QORBRTDSimulator_Initiate(v); }, S(0xBFFA4001),
       [&] { EXPECT_NE(ErrorOf(sessions_.front()).text, ""); }},
  };
  RunRows(vi, rows);
}

// Eight threads share one session against the card, each on a channel of its own:
// every value read back is the one that thread wrote, so no reply went to another
// thread's request.
TEST_F(RealDriverTest, EightThreadsOnOneSession) {
  // The threads use this handle and the counters below by reference, so they must all be joined
  // before the function returns.
  ViSession vi = OpenOnEmulator();
  // Thread t uses channel t + 1, so this can't exceed the eight channels that the count check
  // below expects.
  constexpr int kThreads = 8;
  // Must stay at 1000 or less to keep the threads' values apart: with 40 rounds the first thread
  // writes 1000 to 1039 and the second 2000 to 2039.
  constexpr int kRounds = 40;
  // The threads only count, and the totals are asserted once after the join, instead of up to 320
  // separate messages from 8 times 40 rounds. The counters are atomic because several threads may
  // add to them at once.
  std::atomic<int> failures{0};
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value, since the loop changes t while the thread is already
    // running; a reference could give two threads the same channel.
    threads.emplace_back([&, t] {
      const std::string channel = "CH" + std::to_string(t + 1);
      for (int round = 0; round < kRounds; ++round) {
        // Names both the thread and the round: t = 2 in round 5 writes 3005. A stale value from an
        // earlier round is therefore noticed as well as one from another thread. Whole numbers of
        // this size are exact in a double, so they can be compared with !=.
        const double written = 1000.0 * (t + 1) + round;
        // Neither -1 nor the 0 below is a valid result, so an output left unwritten counts as a
        // mismatch.
        ViReal64 read = -1;
        ViInt32 count = 0;
        // The first call that fails skips the others, so a round adds at most one failure. The
        // channel count request mixes an integer reply in among the real ones.
        if (QORBRTDSimulator_SetAttributeViReal64(vi, channel.c_str(), QORBRTDSIMULATOR_ATTR_OUTPUT, written) != VI_SUCCESS ||
            QORBRTDSimulator_GetAttributeViReal64(vi, channel.c_str(), QORBRTDSIMULATOR_ATTR_OUTPUT, &read) != VI_SUCCESS ||
            QORBRTDSimulator_GetAttributeViInt32(vi, "", QORBRTDSIMULATOR_ATTR_CHANNEL_COUNT, &count) != VI_SUCCESS) {
          ++failures;
          // Without this the unfilled outputs would be counted as a mismatch too.
          continue;
        }
        if (read != written || count != 8) ++mismatches;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, 0) << ErrorOf(vi).text;
  EXPECT_EQ(mismatches, 0);
  // The card must hold each thread's last write, from round 39: 1039 on channel 1 up to 8039 on
  // channel 8.
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(card_->Channel(t + 1).output, 1000.0 * (t + 1) + kRounds - 1);
}

}  // namespace
}  // namespace capi_test
