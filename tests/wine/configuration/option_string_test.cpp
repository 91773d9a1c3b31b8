// The option string without a configuration store: flags, the two maps, the DriverSetup
// text and the model, with the message of every refused option.
#include <map>
#include <string>

#include "config_fixture.h"
#include "framework/trace_writer.h"
#include "standin_fixture.h"

namespace {

using Map = std::map<std::string, std::string>;

// One option string with the complete state expected after Load. The state is compared for refused
// strings too, because whatever was applied before the refusal stays in force.
struct OptionCase {
  const char* options;
  HRESULT result;
  const char* description;  // of the error, when the result is one
  bool simulate, rangeCheck, cache;
  // Names are stored in lower case and trimmed, while values are trimmed but keep their spelling:
  // "simulate = vi_true" gives simulate and vi_true.
  Map initOptions;
  // Options found behind DriverSetup=. A refused option is kept in this map, as tracearray=on
  // shows, whereas a refused ordinary option such as RangeCheck=bad is missing from initOptions.
  Map driverSetupOptions;
  const char* driverSetup;  // the kept DriverSetup text
};

// DriverSetup takes the whole rest of the string, so a Simulate=1 behind it goes to the second map
// and leaves the simulate flag false. Only the complete name counts: DriverSetupX is an ordinary
// option, and unknown names are stored without an error. In the row with wrong1 and wrong2 the
// message names wrong2 and initOptions stays empty. In the row with RangeCheck=bad, Simulate=1 has
// already been applied, while the cache flag still has its default of true.
const OptionCase kCases[] = {
    {"", S_OK, "", false, true, true, {}, {}, ""},
    {"Simulate=VI_TRUE, RangeCheck=0", S_OK, "", true, false, true,
     {{"simulate", "VI_TRUE"}, {"rangecheck", "0"}}, {}, ""},
    {"simulate = vi_true ,cache=False", S_OK, "", true, true, false,
     {{"simulate", "vi_true"}, {"cache", "False"}}, {}, ""},
    {"Speed=fast", S_OK, "", false, true, true, {{"speed", "fast"}}, {}, ""},
    {"Cache=1, cache=0", S_OK, "", false, true, false, {{"cache", "0"}}, {}, ""},
    {"DriverSetupX=1, Simulate=1", S_OK, "", true, true, true, {{"driversetupx", "1"}, {"simulate", "1"}}, {}, ""},
    {"Cache=0, DriverSetup = Model=qm3300-4251, Trace=false, Simulate=1", S_OK, "", false, true, false,
     {{"cache", "0"}}, {{"model", "qm3300-4251"}, {"trace", "false"}, {"simulate", "1"}},
     " Model=qm3300-4251, Trace=false, Simulate=1"},
    {"driversetup=NumPhases:3, Extra=yes", S_OK, "", false, true, true, {},
     {{"numphases", "3"}, {"extra", "yes"}}, "NumPhases:3, Extra=yes"},
    {"Simulate=maybe", (HRESULT)0x8004704C,
     "QORBRTDSimulator: The 'maybe' value in the option string is unknown.", false, true, true, {}, {}, ""},
    {"Simulate=wrong1, DriverSetup=Trace=wrong2", (HRESULT)0x8004704C,
     "QORBRTDSimulator: The 'wrong2' value in the option string is unknown.", false, true, true, {},
     {{"trace", "wrong2"}}, "Trace=wrong2"},
    {"DriverSetup=TraceArray=on, Model=m", (HRESULT)0x8004704C,
     "QORBRTDSimulator: The 'on' value in the option string is unknown.", false, true, true, {},
     {{"tracearray", "on"}}, "TraceArray=on, Model=m"},
    // Cache, written twice, counts once at its later place: processing stops before it.
    {"Cache=0, Simulate=1, RangeCheck=bad, Cache=1", (HRESULT)0x8004704C,
     "QORBRTDSimulator: The 'bad' value in the option string is unknown.", true, true, true,
     {{"simulate", "1"}}, {}, ""},
    {" =x", (HRESULT)0x80047010,
     "QORBRTDSimulator: Invalid value '0' for method 'ProcessInitOption', parameter 'strNameIn'.", false, true,
     true, {}, {}, ""},
    {"Simulate=  , Cache=0", (HRESULT)0x80047010,
     "QORBRTDSimulator: Invalid value '0' for method 'ProcessInitOption', parameter 'strValueIn'.", false,
     true, true, {}, {}, ""},
};

TEST_F(ConfigTest, OptionStringsGiveTheirFlagsMapsAndMessages) {
  ASSERT_FALSE(StoreClassIsRegistered());  // no store: the resource name is used as it is
  for (const OptionCase& c : kCases) {
    SCOPED_TRACE(c.options);
    // A new driver for each row keeps flags, maps and the DriverSetup text of one row out of the
    // next.
    ConfigDriver driver;
    const HRESULT hr = driver.Load("TCPIP0::192.0.2.10::INSTR", c.options);
    EXPECT_EQ(hr, c.result);
    EXPECT_EQ(TakeDescription(), c.description);
    EXPECT_EQ(driver.Flags().simulate, c.simulate);
    EXPECT_EQ(driver.Flags().rangeCheck, c.rangeCheck);
    EXPECT_EQ(driver.Flags().cache, c.cache);
    // The initial flags must follow the option string as the current ones do, also when Load fails
    // halfway.
    EXPECT_EQ(driver.InitialFlags().simulate, c.simulate);
    EXPECT_EQ(driver.InitOptions(), c.initOptions);
    EXPECT_EQ(driver.DriverSetupOptions(), c.driverSetupOptions);
    EXPECT_EQ(driver.DriverSetupText(), c.driverSetup);
    // The resource name is expected in every row, including the refused ones, so a bad option must
    // not stop it from being stored.
    EXPECT_EQ(driver.ResourceDescriptor(), "TCPIP0::192.0.2.10::INSTR");
    EXPECT_EQ(driver.LogicalName(), "");
  }
}

// A model named in DriverSetup is taken as written, with its hyphen. Without one, simulation
// supplies its own default, spelled with an underscore, and a session without simulation has an
// empty model.
TEST_F(ConfigTest, TheModelComesFromDriverSetupOrTheSimulationDefault) {
  EXPECT_EQ(driver_.Load("r", "DriverSetup=Model=qm3300-4251"), S_OK);
  EXPECT_EQ(driver_.Model(), "qm3300-4251");
  ConfigDriver simulated;
  EXPECT_EQ(simulated.Load("r", "Simulate=true"), S_OK);
  EXPECT_EQ(simulated.Model(), "qm3300_4251");
  ConfigDriver real;
  EXPECT_EQ(real.Load("r", "Simulate=false"), S_OK);
  EXPECT_EQ(real.Model(), "");
}

// Reading skips leading blanks and stops at the first character that is no digit, so " -7k" gives
// -7 and "abc" gives 0. Values beyond 32 bits end at the nearest limit: 99999999999 becomes
// 2147483647.
TEST_F(ConfigTest, TraceIntegersAreReadAsDecimalsAndClamped) {
  const struct {
    const char* value;
    // The lowest value is written as -2147483647 - 1 because 2147483648 does not fit an int before
    // the minus is applied.
    std::int32_t expected;
  } cases[] = {{"5000", 5000}, {"abc", 0}, {" -7k", -7}, {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}};
  CTraceWriter* writer = driver_.GetTraceWriter();
  for (const auto& c : cases) {
    const std::string value = c.value;
    // The same driver is loaded again for each value, so every Load has to replace the three
    // numbers that the previous one left in the writer.
    ASSERT_EQ(driver_.Load("r", "DriverSetup=TraceSizeMax=" + value + ", TraceArraySizeMax=" + value +
                                    ", TraceSaveInterval=" + value),
              S_OK);
    EXPECT_EQ(writer->GetTraceSizeMax(), c.expected) << c.value;
    EXPECT_EQ(writer->GetTraceArraySizeMax(), c.expected) << c.value;
    EXPECT_EQ(writer->GetTraceSaveInterval(), c.expected) << c.value;
  }
  ASSERT_EQ(driver_.Load("r", "DriverSetup=TraceArray=1, Trace=VI_TRUE"), S_OK);
  EXPECT_TRUE(writer->GetTraceArray());
  EXPECT_TRUE(writer->GetTrace());
}

// The second string has no DriverSetup, which leaves the earlier text, model and trace settings
// alone. The flags and both maps start afresh, so simulate falls back to false and only cache=0 is
// in the first map.
TEST_F(ConfigTest, ASecondConfigurationKeepsTheDriverSetupTextModelAndTraceSettings) {
  ASSERT_EQ(driver_.Load("r", "Simulate=1, DriverSetup=Model=m1, Trace=true, TraceSizeMax=77, Custom=x"), S_OK);
  ASSERT_EQ(driver_.Load("r2", "Cache=0"), S_OK);
  EXPECT_EQ(driver_.DriverSetupText(), "Model=m1, Trace=true, TraceSizeMax=77, Custom=x");
  EXPECT_EQ(driver_.Model(), "m1");
  EXPECT_TRUE(driver_.GetTraceWriter()->GetTrace());
  EXPECT_EQ(driver_.GetTraceWriter()->GetTraceSizeMax(), 77);
  // The parsed map is emptied although the text it came from is kept, so the two need not agree
  // after a second Load.
  EXPECT_TRUE(driver_.DriverSetupOptions().empty());
  EXPECT_FALSE(driver_.Flags().simulate);
  EXPECT_EQ(driver_.InitOptions(), (Map{{"cache", "0"}}));
}

// Gives at most the first 4096 bytes, and an empty string when the file cannot be opened. Sharing
// for writing lets the open succeed even while another handle still has the file open for writing.
std::string FileText(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  char buffer[4096];
  DWORD read = 0;
  ReadFile(file, buffer, sizeof buffer, &read, nullptr);
  CloseHandle(file);
  return std::string(buffer, read);
}

// Trace=false switches the trace off in every state, and a file still open is ended and
// closed properly, so the trace can be switched on again later.
TEST_F(ConfigTest, TraceFalseClosesAnOpenTraceFileProperly) {
  StoreFolder folder;
  const std::wstring path = folder.PathOf(L"session.xml");
  CTraceWriter* writer = driver_.GetTraceWriter();
  ASSERT_EQ(driver_.Load("r", "DriverSetup=Trace=true, TraceName=" + WideToNarrow(path.c_str(), path.size(), CP_ACP)), S_OK);
  // The file is opened explicitly, and the asserts stop the test if it is not, since the checks
  // below mean something only when Trace=false meets an open file.
  ASSERT_EQ(writer->Open(), S_OK);
  ASSERT_EQ(writer->GetState(), CTraceWriter::kTraceOpen);

  EXPECT_EQ(driver_.Load("r", "DriverSetup=Trace=false"), S_OK);
  EXPECT_FALSE(writer->GetTrace());
  EXPECT_EQ(writer->GetState(), CTraceWriter::kTraceNotOpen);
  // Read only after the state is back to not open, so the text is what closing left on disk.
  const std::string text = FileText(path);
  // The root element is ended: the file is well formed.
  const bool ended = text.find("</TraceRecords>") != std::string::npos ||
                     text.find("<TraceRecords/>") != std::string::npos;
  // Either spelling of an ended root is accepted, the short one being that of a root without
  // content. On failure the message shows the text that was read.
  EXPECT_TRUE(ended) << text;

  // On with no file open (as after Close): switching it off succeeds too.
  EXPECT_EQ(driver_.Load("r", "DriverSetup=Trace=true"), S_OK);
  EXPECT_EQ(driver_.Load("r", "DriverSetup=Trace=false"), S_OK);
  EXPECT_FALSE(writer->GetTrace());
  // A repeated Trace=false finds the trace already off and must succeed without changing the
  // state.
  EXPECT_EQ(driver_.Load("r", "DriverSetup=Trace=false"), S_OK);
  EXPECT_EQ(writer->GetState(), CTraceWriter::kTraceNotOpen);
}

}  // namespace
