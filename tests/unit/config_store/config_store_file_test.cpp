#include <gtest/gtest.h>

#include <string>

#include "platform/ivi_config_server/portable/config_store_file.h"

namespace config_store {
namespace {

const char kBench[] =
    "\xEF\xBB\xBF# A bench with one card\r\n"
    "[DriverSession RTDBench]\r\n"
    "Cache = false\r\n"
    "queryinstrstatus = TRUE\r\n"
    "Simulate = true\r\n"
    "DriverSetup = Model=qm3300-4251, Trace=false\r\n"
    "HardwareAsset = Bench card\r\n"
    "SoftwareModule = QORBRTDSimulator\r\n"
    "VirtualName ch = CH 1:8:1\r\n"
    "VirtualName out = CH3\r\n"
    "VirtualName two = P 0:1:10 5:6:-3\r\n"
    "Setting String model = qm3300-4251\r\n"
    "Setting Integer Count = -12\r\n"
    "Setting Real Gain = 2.5e-3\r\n"
    "Setting boolean Fast = false\r\n"
    "Setting APIReference Other = anything\r\n"
    "\r\n"
    "[LogicalName MyRTD]\r\n"
    "Session = RTDBench\r\n"
    "[HardwareAsset Bench card]\n"
    "  IOResourceDescriptor =  TCPIP0::192.0.2.10::INSTR  \n"
    "[SoftwareModule QORBRTDSimulator]\n"
    "; instance names\n"
    "Prefix = QORBRTDSimulator\n"
    "PhysicalName Channel!!CH1 = Output A\n"
    "Setting String model = qm3300-4251\n";

TEST(ConfigStoreFile, ReadsEverySectionAndKey) {
  ConfigStoreData store;
  ParseError error;
  ASSERT_TRUE(ParseStoreFile(kBench, &store, &error)) << error.line << ": " << error.reason;

  ASSERT_EQ(store.sessions.size(), 1u);
  const DriverSession& session = store.sessions[0];
  EXPECT_EQ(session.name, "RTDBench");
  EXPECT_FALSE(session.cache);
  EXPECT_FALSE(session.interchangeCheck);
  EXPECT_TRUE(session.queryInstrStatus);
  EXPECT_TRUE(session.rangeCheck);
  EXPECT_FALSE(session.recordCoercions);
  EXPECT_TRUE(session.simulate);
  EXPECT_EQ(session.driverSetup, "Model=qm3300-4251, Trace=false");
  EXPECT_EQ(session.hardwareAsset, "Bench card");
  ASSERT_EQ(session.virtualNames.size(), 3u);
  EXPECT_EQ(session.virtualNames[0].mapTo, "CH");
  ASSERT_EQ(session.virtualNames[0].ranges.size(), 1u);
  EXPECT_EQ(session.virtualNames[0].ranges[0].max, 8);
  EXPECT_TRUE(session.virtualNames[1].ranges.empty());
  ASSERT_EQ(session.virtualNames[2].ranges.size(), 2u);
  EXPECT_EQ(session.virtualNames[2].ranges[1].startingPhysicalIndex, -3);

  ASSERT_EQ(session.settings.size(), 5u);
  EXPECT_EQ(session.settings[0].stringValue, "qm3300-4251");
  EXPECT_EQ(session.settings[1].integerValue, -12);
  EXPECT_DOUBLE_EQ(session.settings[2].realValue, 2.5e-3);
  EXPECT_EQ(session.settings[3].type, "Boolean");
  EXPECT_FALSE(session.settings[3].booleanValue);
  EXPECT_EQ(session.settings[4].type, "APIReference");

  EXPECT_EQ(FindDriverSession(store, "MyRTD"), &session);
  EXPECT_EQ(FindDriverSession(store, "RTDBench"), &session);
  EXPECT_EQ(FindDriverSession(store, "myrtd"), nullptr);
  ASSERT_NE(FindHardwareAsset(store, "Bench card"), nullptr);
  EXPECT_EQ(FindHardwareAsset(store, "Bench card")->ioResourceDescriptor, "TCPIP0::192.0.2.10::INSTR");
  const SoftwareModule* module = FindSoftwareModule(store, "QORBRTDSimulator");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->prefix, "QORBRTDSimulator");
  ASSERT_EQ(module->physicalNames.size(), 1u);
  EXPECT_EQ(module->physicalNames[0].name, "Channel!!CH1");
  EXPECT_EQ(module->physicalNames[0].rcName, "Output A");
}

// The example of the README, as a user would copy it.
TEST(ConfigStoreFile, ReadsTheExampleOfTheReadme) {
  const char example[] =
      "[DriverSession RTDBench]\n"
      "Simulate = false\n"
      "Cache = true\n"
      "DriverSetup = Trace=true, TraceName=C:\\logs\\bench\n"
      "HardwareAsset = Card1\n"
      "SoftwareModule = QORBRTDSimulator\n"
      "# Out1..Out8 name CH1..CH8 (<min>:<max>:<first physical index>)\n"
      "VirtualName Out = CH 1:8:1\n"
      "# a configurable initial setting: Boolean, Integer, Real or String\n"
      "Setting String model = qm3300-4251\n"
      "[LogicalName MyRTD]\n"
      "Session = RTDBench\n"
      "[HardwareAsset Card1]\n"
      "IOResourceDescriptor = TCPIP0::192.0.2.10::INSTR\n"
      "[SoftwareModule QORBRTDSimulator]\n"
      "# the name the channel collection gives CH1\n"
      "PhysicalName Channel!!CH1 = Supply\n";
  ConfigStoreData store;
  ParseError error;
  ASSERT_TRUE(ParseStoreFile(example, &store, &error)) << error.line << ": " << error.reason;
  const DriverSession* session = FindDriverSession(store, "MyRTD");
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->driverSetup, "Trace=true, TraceName=C:\\logs\\bench");
  EXPECT_EQ(FindHardwareAsset(store, session->hardwareAsset)->ioResourceDescriptor, "TCPIP0::192.0.2.10::INSTR");
}

TEST(ConfigStoreFile, AnEmptyFileIsAnEmptyStore) {
  ConfigStoreData store;
  ParseError error;
  EXPECT_TRUE(ParseStoreFile("", &store, &error));
  EXPECT_TRUE(ParseStoreFile("# nothing\n\n", &store, &error));
  EXPECT_TRUE(store.sessions.empty());
}

TEST(ConfigStoreFile, RefusesWhatIsNotAStoreFileWithTheLineAndReason) {
  const struct {
    const char* text;
    std::size_t line;
  } cases[] = {
      {"Cache = true\n", 1},
      {"[DriverSession]\n", 1},
      {"[DriverSession s\n", 1},
      {"[Printer p]\n", 1},
      {"[DriverSession s]\njust text\n", 2},
      {"[DriverSession s]\nCache = yes\n", 2},
      {"[DriverSession s]\nCache = true\ncache = false\n", 3},
      {"[DriverSession s]\nCach = true\n", 2},
      {"[DriverSession s]\nVirtualName ch = CH 1:8\n", 2},
      {"[DriverSession s]\nVirtualName ch = CH 1:8:x\n", 2},
      {"[DriverSession s]\nVirtualName ch = CH 1:99999999999:1\n", 2},
      {"[DriverSession s]\nVirtualName ch = CH\nVirtualName ch = CX\n", 3},
      {"[DriverSession s]\nVirtualName = CH\n", 2},
      {"[DriverSession s]\nSetting Integer n = 1.5\n", 2},
      {"[DriverSession s]\nSetting Real r = abc\n", 2},
      {"[DriverSession s]\nSetting Boolean b = 1\n", 2},
      {"[DriverSession s]\nSetting String = x\n", 2},
      {"[DriverSession s]\nHardwareAsset =\n", 2},
      {"[LogicalName l]\nIOResourceDescriptor = x\n", 2},
      {"[DriverSession s]\n[DriverSession s]\n", 0},
      {"[LogicalName l]\nSession = nobody\n", 0},
      {"[DriverSession s]\n[LogicalName s]\nSession = s\n", 0},
      {"[DriverSession s]\nHardwareAsset = missing\n", 0},
      {"[DriverSession s]\nSoftwareModule = missing\n", 0},
  };
  for (const auto& c : cases) {
    ConfigStoreData store;
    ParseError error;
    EXPECT_FALSE(ParseStoreFile(c.text, &store, &error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_FALSE(error.reason.empty()) << c.text;
    EXPECT_TRUE(store.sessions.empty()) << c.text;
  }
}

TEST(ConfigStoreFile, RefusesAFileLargerThanTheLimit) {
  ConfigStoreData store;
  ParseError error;
  EXPECT_FALSE(ParseStoreFile(std::string(kMaxStoreFileBytes + 1, '#'), &store, &error));
  EXPECT_TRUE(ParseStoreFile(std::string(kMaxStoreFileBytes, '#'), &store, &error));
}

}  // namespace
}  // namespace config_store
