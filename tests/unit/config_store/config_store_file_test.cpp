/*
 * Checks the text form of the configuration store in both directions, parsing it into
 * ConfigStoreData and writing it out again. ParseStoreFile fills a store or reports a line and a
 * reason in ParseError, and the Find functions then look up elements of that store by name. The
 * writer tests start from parsed text or from stores built by hand, and WriteCheckedStoreFile
 * either produces text or gives a reason for refusing. The sample texts kBench and kModules serve
 * both the reading and the writing tests, so a change to one of them affects both groups.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ivi_config_server/portable/config_store_file.h"
#include "platform/ivi_config_server/portable/config_store_writer.h"

namespace config_store {
namespace {

// Mixes the forms the reader has to accept: a UTF-8 byte order mark before the first comment, CRLF
// and bare LF line ends, both comment signs, keys and Boolean words in other letter cases, and
// blanks around values. The reading test finds virtual names and settings by position, so put a
// new line after the existing ones of its kind.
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
  // InterchangeCheck, RangeCheck and RecordCoercions are absent from the text, so their
  // expectations are the defaults: range checking on, the other two off.
  EXPECT_FALSE(session.interchangeCheck);
  EXPECT_TRUE(session.queryInstrStatus);
  EXPECT_TRUE(session.rangeCheck);
  EXPECT_FALSE(session.recordCoercions);
  EXPECT_TRUE(session.simulate);
  // Only the first "=" on the line separates key and value; the later ones belong to the value.
  EXPECT_EQ(session.driverSetup, "Model=qm3300-4251, Trace=false");
  EXPECT_EQ(session.hardwareAsset, "Bench card");
  ASSERT_EQ(session.virtualNames.size(), 3u);
  EXPECT_EQ(session.virtualNames[0].mapTo, "CH");
  ASSERT_EQ(session.virtualNames[0].ranges.size(), 1u);
  EXPECT_EQ(session.virtualNames[0].ranges[0].max, 8);
  // A mapping without a range, as in "out = CH3", is valid and leaves the list empty.
  EXPECT_TRUE(session.virtualNames[1].ranges.empty());
  ASSERT_EQ(session.virtualNames[2].ranges.size(), 2u);
  // A range reads minimum, maximum, first physical index, so 5:6:-3 gives -3; the index may be
  // negative.
  EXPECT_EQ(session.virtualNames[2].ranges[1].startingPhysicalIndex, -3);

  ASSERT_EQ(session.settings.size(), 5u);
  EXPECT_EQ(session.settings[0].stringValue, "qm3300-4251");
  EXPECT_EQ(session.settings[1].integerValue, -12);
  EXPECT_DOUBLE_EQ(session.settings[2].realValue, 2.5e-3);
  // The text says "boolean"; the stored type has one spelling whatever the letter case in the
  // file.
  EXPECT_EQ(session.settings[3].type, "Boolean");
  EXPECT_FALSE(session.settings[3].booleanValue);
  EXPECT_EQ(session.settings[4].type, "APIReference");

  // A logical name and the session's own name lead to the same element. Comparing addresses shows
  // that the lookup returns a pointer into the store, not a copy, so it must not be used after the
  // store is gone or its sessions vector has been reallocated.
  EXPECT_EQ(FindDriverSession(store, "MyRTD"), &session);
  EXPECT_EQ(FindDriverSession(store, "RTDBench"), &session);
  // Names are matched with their letter case, unlike keys.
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

// The example store file of docs/development.md, as a user would copy it.
TEST(ConfigStoreFile, ReadsTheExampleOfTheDevelopmentPage) {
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
  // The result is dereferenced without a null check because a session naming an absent hardware
  // asset makes the parse fail, and the parse has succeeded here.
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
    // Counted from 1. Zero stands for a fault found between sections and not on one line, such as
    // two sections of the same name or a reference to a section that does not exist.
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
      {"[SoftwareModule m]\nProgID = a\nprogid = b\n", 3},
      {"[SoftwareModule m]\nModulePath64 x = a\n", 2},
      {"[SoftwareModule m]\nPublishedAPI = 1.0 IVI-C\n", 2},
      {"[SoftwareModule m]\nPublishedAPI IviDriver = 1 IVI-C\n", 2},
      {"[SoftwareModule m]\nPublishedAPI IviDriver = x.0 IVI-C\n", 2},
      {"[PublishedAPI IviDriver]\n[SoftwareModule m]\nPublishedAPI IviDriver = 0.0\nPublishedAPI IviDriver = 0.0\n", 4},
      {"[SoftwareModule m]\nPublishedAPI IviDriver = 1.0 IVI-C\n", 0},
      {"[PublishedAPI IviDriver]\nType = IVI-C\n[PublishedAPI IviDriver]\ntype = IVI-C\n", 0},
      {"[PublishedAPI IviDriver]\nMajorVersion = one\n", 2},
      {"[PublishedAPI IviDriver]\nMinorVersion = 1\nMinorVersion = 2\n", 3},
      {"[PublishedAPI IviDriver]\nPrefix = x\n", 2},
      {"[SoftwareModule m]\nPhysicalName.2 A = x\n", 2},
      {"[SoftwareModule m]\nPhysicalName A = x\nPhysicalName.3 B = y\n", 3},
      {"[SoftwareModule m]\nPhysicalName.9 A = x\n", 2},
      {"[SoftwareModule m]\nPhysicalName.0 A = x\n", 2},
      {"[SoftwareModule m]\nPhysicalName A = x\nPhysicalName A = y\n", 3},
      {"[SoftwareModule m]\nPhysicalRange r = 1:2\n", 2},
      {"[SoftwareModule m]\nPhysicalName A = x\nPhysicalRange.2 r = 1:2\n", 3},
      {"[SoftwareModule m]\nPhysicalName A = x\nPhysicalRange r = 1\n", 3},
      {"[SoftwareModule m]\nPhysicalName A = x\nPhysicalRange r = 1:2\nPhysicalRange r = 3:4\n", 4},
      {"[SoftwareModule m]\nPhysicalName A = x\nPhysicalRange = 1:2\n", 3},
      {"[SoftwareModule m]\n[DriverSession s]\nPhysicalName A = x\n", 3},
  };
  for (const auto& c : cases) {
    ConfigStoreData store;
    ParseError error;
    EXPECT_FALSE(ParseStoreFile(c.text, &store, &error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_FALSE(error.reason.empty()) << c.text;
    // Several texts hold a valid session header before the fault, so this shows that a failed
    // parse leaves no half-read sessions behind.
    EXPECT_TRUE(store.sessions.empty()) << c.text;
  }
}

// Sessions outlive their software module: a store whose module was removed still reads.
TEST(ConfigStoreFile, ASessionMayNameASoftwareModuleTheStoreNoLongerHolds) {
  ConfigStoreData store;
  ParseError error;
  ASSERT_TRUE(ParseStoreFile("[DriverSession s]\nSoftwareModule = gone\n", &store, &error)) << error.reason;
  // Contrast this with a missing hardware asset, which is refused; code that follows
  // softwareModule has to expect a null lookup.
  EXPECT_EQ(store.sessions[0].softwareModule, "gone");
  EXPECT_EQ(FindSoftwareModule(store, "gone"), nullptr);
}

// The two IviDriver sections differ in type, which is why they may share a name. The second leaves
// out MinorVersion, yet the module's reference "1.0 IVI-C" finds it, so an absent version part
// counts as 0. "Other API" has neither versions nor type and is matched by "0.0" with no type
// after it. Empty values are accepted for ModulePath32 and AssemblyQualifiedClassName.
const char kModules[] =
    "[PublishedAPI IviDriver]\n"
    "MajorVersion = 1\n"
    "MinorVersion = 0\n"
    "Type = IVI-COM\n"
    "[PublishedAPI IviDriver]\n"
    "MajorVersion = 1\n"
    "Type = IVI-C\n"
    "[PublishedAPI Other API]\n"
    "[SoftwareModule QORBRTDSimulator]\n"
    "Prefix = QORBRTDSimulator\n"
    "ProgID = QORBRTDSimulator.QORBRTDSimulator\n"
    "Description = RTD simulator driver\n"
    "ModulePath64 = QORBRTDSimulator.dll\n"
    "ModulePath32 =\n"
    "SupportedInstrumentModels = qm3300-4251,qm3300-4252\n"
    "AssemblyQualifiedClassName = \n"
    "PublishedAPI IviDriver = 1.0 IVI-COM\n"
    "PublishedAPI IviDriver = 1.0 IVI-C\n"
    "PublishedAPI Other API = 0.0\n"
    "PhysicalName CH = Channel\n"
    "PhysicalRange R = 1:8\n"
    "PhysicalName.2 Sub = Inner\n"
    "PhysicalRange.2 S = -3:3\n"
    "PhysicalName.3 Deep = Deepest\n"
    "PhysicalRange CH2 = 9:9\n"
    "PhysicalName Other = Two\n"
    "Setting Mystery m = kept as written\n";

TEST(ConfigStoreFile, ReadsSoftwareModulesWithTheirPublishedApisAndNestedPhysicalNames) {
  ConfigStoreData store;
  ParseError error;
  ASSERT_TRUE(ParseStoreFile(kModules, &store, &error)) << error.line << ": " << error.reason;
  ASSERT_EQ(store.publishedApis.size(), 3u);
  EXPECT_EQ(store.publishedApis[1].type, "IVI-C");
  EXPECT_EQ(store.publishedApis[1].majorVersion, 1);
  EXPECT_EQ(store.publishedApis[2].name, "Other API");
  const SoftwareModule& m = store.softwareModules.at(0);
  EXPECT_EQ(m.progId, "QORBRTDSimulator.QORBRTDSimulator");
  EXPECT_EQ(m.description, "RTD simulator driver");
  EXPECT_EQ(m.modulePath64, "QORBRTDSimulator.dll");
  EXPECT_EQ(m.modulePath32, "");
  EXPECT_EQ(m.supportedInstrumentModels, "qm3300-4251,qm3300-4252");
  ASSERT_EQ(m.publishedApis.size(), 3u);
  EXPECT_EQ(m.publishedApis[2].name, "Other API");
  EXPECT_EQ(m.publishedApis[2].type, "");
  ASSERT_EQ(m.physicalNames.size(), 2u);
  const PhysicalName& ch = m.physicalNames[0];
  // PhysicalRange CH2 comes after the level 2 and level 3 names but has no level suffix, so it
  // goes back to the latest level 1 name, CH, and becomes its second range after R.
  ASSERT_EQ(ch.ranges.size(), 2u);
  EXPECT_EQ(ch.ranges[1].name, "CH2");
  ASSERT_EQ(ch.physicalNames.size(), 1u);
  EXPECT_EQ(ch.physicalNames[0].rcName, "Inner");
  EXPECT_EQ(ch.physicalNames[0].ranges.at(0).min, -3);
  // Each suffix attaches to the latest name one level up: Sub.2 goes under CH, and Deep.3 under
  // Sub.
  EXPECT_EQ(ch.physicalNames[0].physicalNames.at(0).name, "Deep");
  // An unknown setting type is not an error; its value is kept as text so that it is not lost when
  // the store is written again.
  EXPECT_EQ(m.settings.at(0).stringValue, "kept as written");
}

// Written and read again, every store of the cases reads as the same store, and writing
// that gives the same text.
TEST(ConfigStoreWriter, WhatIsWrittenReadsBackAsTheSameStore) {
  // The last texts test values that are easily damaged: 0.1 and -1e300 must survive the trip
  // through decimal text, and a description ends in a carriage return followed by a blank. The
  // writer refuses a value that ends in a carriage return, so the reader has to drop that
  // character together with the blank for this case to pass.
  const char* cases[] = {kBench, kModules, "", "[DriverSession s]\nSoftwareModule = gone\n",
                         "[DriverSession r]\nSetting Real x = 0.1\nSetting Real y = -1e300\n",
                         "[SoftwareModule m]\nDescription = a carriage return before blanks\r \n"};
  for (const char* text : cases) {
    ConfigStoreData first;
    ParseError error;
    ASSERT_TRUE(ParseStoreFile(text, &first, &error)) << text;
    std::string written;
    std::string reason;
    ASSERT_TRUE(WriteCheckedStoreFile(first, &written, &reason)) << reason;
    ConfigStoreData second;
    ASSERT_TRUE(ParseStoreFile(written, &second, &error)) << written << error.reason;
    // Equal text stands in for comparing every field. It could not reveal a section lost in the
    // first writing, as that would be missing from both texts, so the counts are compared with the
    // first store.
    EXPECT_EQ(WriteStoreFile(second), written);
    EXPECT_EQ(second.sessions.size(), first.sessions.size());
    EXPECT_EQ(second.softwareModules.size(), first.softwareModules.size());
  }
}

TEST(ConfigStoreWriter, KeepsEveryValueAndTheSectionHeaders) {
  ConfigStoreData store;
  ParseError error;
  ASSERT_TRUE(ParseStoreFile(kBench, &store, &error));
  const std::string text = WriteStoreFile(store);
  // The expected lines are in the writer's own form, not as kBench spells them: "queryinstrstatus
  // = TRUE" becomes "QueryInstrStatus = true", and 2.5e-3 becomes 0.0025. The newline at the end
  // of each makes the search fail if anything follows the value.
  for (const char* line : {"[DriverSession RTDBench]\n", "[LogicalName MyRTD]\n", "[HardwareAsset Bench card]\n",
                           "[SoftwareModule QORBRTDSimulator]\n", "Cache = false\n", "QueryInstrStatus = true\n",
                           "DriverSetup = Model=qm3300-4251, Trace=false\n", "VirtualName two = P 0:1:10 5:6:-3\n",
                           "Setting Real Gain = 0.0025\n", "Setting APIReference Other = anything\n",
                           "IOResourceDescriptor = TCPIP0::192.0.2.10::INSTR\n",
                           "PhysicalName Channel!!CH1 = Output A\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  }
}

// What the format cannot carry is refused, not written so that it reads back otherwise.
TEST(ConfigStoreWriter, RefusesAStoreTheFormatCannotCarry) {
  // Fills the structures directly, because the parser would not yield such values from any text.
  const auto withModule = [](const std::string& name, const std::string& description) {
    ConfigStoreData store;
    store.softwareModules.push_back(SoftwareModule{});
    store.softwareModules.back().name = name;
    store.softwareModules.back().description = description;
    return store;
  };
  // Each would change or fail on reading: the newline would cut the description in two, the
  // leading blank would be trimmed, a section header needs a name, and the carriage return would
  // be taken as part of the line end.
  const ConfigStoreData cases[] = {
      withModule("m", "two\nlines"), withModule("m", " blank at the start"), withModule("", "no name"),
      withModule("m", "ends in a carriage return\r"),
  };
  for (const ConfigStoreData& store : cases) {
    std::string text;
    std::string reason;
    EXPECT_FALSE(WriteCheckedStoreFile(store, &text, &reason)) << text;
    EXPECT_FALSE(reason.empty());
  }
  // Each module is writable alone; it is the repeated name that has to be refused.
  ConfigStoreData twice = withModule("m", "x");
  twice.softwareModules.push_back(twice.softwareModules[0]);
  std::string text;
  std::string reason;
  EXPECT_FALSE(WriteCheckedStoreFile(twice, &text, &reason));
  // Written as "PhysicalName a=b = rc", the line would be cut at the first "=" and read back as
  // the name "a" with the value "b = rc".
  ConfigStoreData equalsInKey = withModule("m", "x");
  equalsInKey.softwareModules[0].physicalNames.push_back(PhysicalName{"a=b", "rc", {}, {}});
  EXPECT_FALSE(WriteCheckedStoreFile(equalsInKey, &text, &reason));
  // With true the name may not contain "=", as for a name that stands left of the "=" in a key
  // line; with false the same name is accepted.
  EXPECT_FALSE(IsWritableName("a=b", true));
  EXPECT_TRUE(IsWritableName("a=b", false));
  EXPECT_FALSE(IsWritableText("x\n"));
  EXPECT_TRUE(IsWritableText(""));
}

TEST(ConfigStoreFile, RefusesAFileLargerThanTheLimit) {
  ConfigStoreData store;
  ParseError error;
  // A run of "#" is one long comment, valid at any length, so only the size can cause the refusal.
  // The limit itself is still allowed: one byte more fails, exactly the limit passes.
  EXPECT_FALSE(ParseStoreFile(std::string(kMaxStoreFileBytes + 1, '#'), &store, &error));
  EXPECT_TRUE(ParseStoreFile(std::string(kMaxStoreFileBytes, '#'), &store, &error));
}

}  // namespace
}  // namespace config_store
