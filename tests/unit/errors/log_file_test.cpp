/*
 * Drives the text log from the caller's side and compares what lands on disk. An open LogFile's
 * formatters turn a name and a value into an optional text, TraceCall joins such texts into one
 * time-stamped call line, and WriteLine, WriteLinef and DebugPrint add lines of their own. Tests
 * that need a file take a TempFile declared ahead of the log, so the log is destroyed first and
 * the path removed after it. The last test reaches the log through a LibrarySession, whose error
 * queue and debug printing feed the same file.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "access/error_queue.h"
#include "access/library_session.h"
#include "access/log_file.h"
#include "access/self_test_log_file.h"
#include "access/slot_entry.h"
#include "access/status_codes.h"
#include "temp_file.h"

TEST(LogFile, CallLineLayout) {
  TempFile file;
  LogFile log;
  ASSERT_EQ(log.Open(file.path(), "w"), 0);
  log.TraceCall("ImpInherent::Initialize",
                {log.FormatString("resourceName", "TCPIP0::10.0.0.5::INSTR"), log.FormatBool("idQuery", 1),
                 log.FormatBool("reset", 0)});
  // A pointer argument shows its name alone, without an address, so the line does not change from
  // run to run.
  log.TraceCall("ImpRTDSimulatorChannel::get_Enabled", {log.FormatPointer("Value", nullptr)});
  log.TraceCall("ImpRTDSimulatorTrigger::Fire", {});
  // The first missing text ends the list.
  log.TraceCall("X::Y", {log.FormatInt("a", 1), log.FormatInt(nullptr, 2), log.FormatInt("c", 3)});
  // The log is still open at this point, so the four lines must reach the file without a Close or
  // Flush from the caller.
  const std::vector<std::string> lines = file.Lines();
  ASSERT_EQ(lines.size(), 4u);
  // The day's first position admits a blank because a one-digit day is padded with a space, and
  // the seconds pattern also admits 60.
  const std::string stamp = "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}";
  // These are regular expressions, hence the escaped dots. The match must cover the whole line, so
  // a "c = 3" after "a = 1" would fail, as would a missing run of four blanks after a call without
  // arguments.
  const char* const expected[] = {
      "ImpInherent::Initialize    resourceName = TCPIP0::10\\.0\\.0\\.5::INSTR, idQuery = true, reset = false",
      "ImpRTDSimulatorChannel::get_Enabled    Value",
      "ImpRTDSimulatorTrigger::Fire    ",
      "X::Y    a = 1",
  };
  // The size assertion above keeps i within the four entries of expected.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], std::regex("Function call:  " + stamp + "  " + expected[i])))
        << lines[i];
  }
}

TEST(LogFile, ArgumentFormatters) {
  TempFile file;
  LogFile log;
  EXPECT_FALSE(log.FormatInt("closed", 1));  // nothing is built for a closed log
  ASSERT_EQ(log.Open(file.path(), "w"), 0);
  // Reals get six decimals, so -1e-7 rounds to zero but keeps its sign. Only 0 and 1 become words;
  // another flag value such as 2 is shown as its number.
  const std::pair<LogText, const char*> cases[] = {
      {log.FormatInt("count", -42), "count = -42"},
      {log.FormatDouble("value", 100.25), "value = 100.250000"},
      {log.FormatDouble("tiny", -1e-7), "tiny = -0.000000"},
      {log.FormatBool("enable", 1), "enable = true"},
      {log.FormatBool("enable", 0), "enable = false"},
      {log.FormatBool("enable", 2), "enable = 2"},
      {log.FormatBool("enable", 255), "enable = 255"},
      {log.FormatPointer("Value", &file), "Value"},
      {log.FormatString("name", "50%s %n"), "name = 50%s %n"},
      {log.FormatHex("mask", 0xBAAD001Au), "mask = 0xBAAD001A"},
      {log.FormatHex("mask", 0), "mask = 0x0"},
      {log.FormatText("text", "abc"), "text = abc"},
      {log.FormatFloat("gain", 0.5f), "gain = 0.500000"},
      {log.FormatHexAlt("bits", 0x1Fu), "bits = 0x1F"},
  };
  for (const auto& c : cases) {
    // An empty optional must stop the test here, since the next line dereferences it.
    ASSERT_TRUE(c.first.has_value()) << c.second;
    EXPECT_EQ(*c.first, c.second);
  }
  EXPECT_FALSE(log.FormatString(nullptr, "x"));
}

TEST(LogFile, OpenModesAndErrors) {
  TempFile file;
  file.Write("old line\n");
  {
    // The scope destroys this log before the file is read back and before a second log opens the
    // same path.
    LogFile log;
    EXPECT_EQ(log.Open(file.path(), "a"), 0);
    EXPECT_EQ(log.Open(file.path(), "a"), kLibLogAlreadyOpen);  // stays open
    EXPECT_TRUE(log.IsOpen());
    // WriteLine takes its text as it is, so "%s" arrives unchanged; WriteLinef below is the one
    // that formats.
    EXPECT_EQ(log.WriteLine("new %s line"), 0);
  }
  EXPECT_EQ(file.Lines(), (std::vector<std::string>{"old line", "new %s line"}));

  LogFile log;
  // A refused mode must leave the log closed, or the valid Open further down could not succeed.
  for (const char* mode : {"A", "W", "", "r", "wb", "w+"}) {
    EXPECT_EQ(log.Open(file.path(), mode), kLibBadLogMode) << mode;
  }
  // The mode is valid here and the folder is missing, so this failure has a code of its own.
  EXPECT_EQ(log.Open(file.path() + ".missing/sub/x.log", "w"), kIviCannotOpenFile);
  EXPECT_FALSE(log.IsOpen());
  EXPECT_EQ(log.Open(file.path(), "w"), 0);  // w empties
  EXPECT_EQ(log.WriteLinef("%d-%s", 7, "x"), 0);
  EXPECT_EQ(log.Close(), 0);
  EXPECT_EQ(file.Lines(), (std::vector<std::string>{"7-x"}));
}

TEST(LogFile, ClosedLogRefusesWritesAndTouchesNoFile) {
  LogFile log;
  EXPECT_EQ(log.WriteLine("x"), kLibLogNotOpen);
  EXPECT_EQ(log.Flush(), kLibLogNotOpen);
  // Closing a log that was never opened counts as success, unlike writing to it or flushing it.
  EXPECT_EQ(log.Close(), 0);
  EXPECT_EQ(log.DebugPrint(1, "x"), 0);  // no session: debug printing is off
  log.TraceCall("A::B", {log.FormatInt("a", 1)});
  EXPECT_EQ(log.GetLevel(), 1);
}

TEST(LogFile, SelfTestLogIsCreatedEmptyAndStaysEmpty) {
  TempFile file;
  file.Write("previous run\n");
  {
    SelfTestLogFile log;
    EXPECT_EQ(log.Open(file.path(), "w"), 0);
    EXPECT_EQ(log.Open(file.path(), "w"), kLibLogAlreadyOpen);
  }
  // Checked apart from the content, because Read also gives an empty string for a file that does
  // not exist.
  EXPECT_TRUE(file.Exists());
  EXPECT_EQ(file.Read(), "");
}

TEST(LogFile, FormatVarArgsGrowsPastItsFirstBuffer) {
  const std::string longText(1000, 'x');
  EXPECT_EQ(FormatVarArgs("<%s>", longText.c_str()), "<" + longText + ">");
}

// The session's own call log, opened by its option string: status lines from the
// session's error queue and debug lines when debug printing is on.
TEST(LogFile, SessionLogCarriesStatusAndDebugLines) {
  TempFile file("", true);
  LibrarySession session;
  std::vector<SlotEntry> slots;
  ASSERT_EQ(session.Initialize(10, "",
                               "Simulate=True, DriverSetup=slots=(1=rtd), debugprint=true, logfile=" +
                                   file.path() + ", loglevel=2",
                               slots, false),
            kSuccess);
  ASSERT_TRUE(session.log->IsOpen());
  // With both flags cleared, CheckStatus returns instead of throwing, and the test can go on to
  // the debug lines.
  session.errorQueue->SetThrowFlags(false, false);
  session.errorQueue->CheckStatus(kRtdFwInvalidMode);
  EXPECT_EQ(session.log->DebugPrint(2, "kept"), 0);
  // Both calls return 0, whether the line is written or dropped; at loglevel=2 only the file's
  // content shows that level 3 was left out.
  EXPECT_EQ(session.log->DebugPrint(3, "above the level"), 0);
  EXPECT_EQ(file.Lines(), (std::vector<std::string>{
                              "Error:  Driver error code 0x800b800e : Invalid mode specified", "kept"}));
}
