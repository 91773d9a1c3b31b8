// Option strings and resource names in, option values, slot entries, status
// and the recorded error argument out. No case here connects to anything: the
// hosts are loopback addresses that only appear in the slot entries.

#include <cstdint>
#include <cstdio>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "access/error_queue.h"
#include "access/library_session.h"
#include "access/log_file.h"
#include "access/self_test_log_file.h"
#include "access/session_options.h"
#include "access/slot_entry.h"
#include "access/status_codes.h"

namespace {

// The module type passed to Initialize. It must come back in the type of each slot entry and, on
// success, in the session's options.
constexpr std::int32_t kRtd = 10;
// With two mainframes the hundreds of a card number select the host: 2 belongs to the first, 101
// to 103 and 199 to the second.
const char kTwoMainframes[] = "TCPIP0::127.0.0.5::INSTR, TCPIP0::127.0.0.6::INSTR";
const char kOneMainframe[] = "TCPIP0::127.0.0.5::INSTR";

// The parts of a slot entry that differ between rows. The host is empty in simulation, and the
// name is empty when the list gives none.
struct ExpectedSlot {
  std::string host;
  std::int32_t card;
  std::string name;
};

// One call of Initialize: its input, the status it must return, the slot entries it must produce
// and the error argument it must record.
struct OptionCase {
  const char* label;
  const char* resource;
  const char* options;
  bool defaultSlot;
  std::int32_t status;
  std::vector<ExpectedSlot> slots;
  const char* argument;  // argument 1 of the recorded error; nullptr: nothing recorded
};

// Rows are compared with text that has lost its blanks and upper case, which is why a recorded
// argument reads "simulate=true,foo=1,". Whole hundreds such as 0 and 200 are not card numbers. A
// range must rise and stay on one mainframe, so 5-5 and 98-102 are refused, and the first number
// is recorded. A card listed twice, directly or through a range, records "slots" instead. Failing
// rows expect an empty slot list, and some failures record no error at all, which the null
// argument marks.
const OptionCase kCases[] = {
    {"simulated single slot", "ignored", "Simulate=True, QueryInstrStatus=False, DriverSetup = slots=(1=rtd)",
     false, kSuccess, {{"", 1, "rtd"}}, nullptr},
    {"simulated slot needs a name", "", "Simulate=True, DriverSetup=slots=(1)", false,
     kLibUnknownModuleType, {}, nullptr},
    {"simulated without slots", "", "Simulate=True", false, kLibSimulationNeedsSlots, {}, nullptr},
    {"simulated default slot", "", "Simulate=True", true, kSuccess, {{"", 1, ""}}, nullptr},
    {"default slot takes unnamed list", "", "simulate=vi_true,driversetup=slots=(3,4)", true, kSuccess,
     {{"", 3, ""}, {"", 4, ""}}, nullptr},
    {"range on second mainframe", kTwoMainframes, "DriverSetup=slots=(101-103=rtd)", false, kSuccess,
     {{"127.0.0.6", 101, "rtd"}, {"127.0.0.6", 102, "rtd"}, {"127.0.0.6", 103, "rtd"}}, nullptr},
    {"cards on both mainframes", kTwoMainframes, "DriverSetup=slots=(2=a,199)", false, kSuccess,
     {{"127.0.0.5", 2, "a"}, {"127.0.0.6", 199, ""}}, nullptr},
    {"card number by hundreds", kTwoMainframes, "DriverSetup=slots=(200)", false, kIviBadOptionValue, {}, "200"},
    {"card number zero", kOneMainframe, "DriverSetup=slots=(0=rtd)", false, kIviBadOptionValue, {}, "0"},
    {"not a number", kOneMainframe, "DriverSetup=slots=(x)", false, kIviBadOptionValue, {}, "x"},
    {"empty range", kOneMainframe, "DriverSetup=slots=(5-5)", false, kIviBadOptionValue, {}, "5"},
    {"range across mainframes", kTwoMainframes, "DriverSetup=slots=(98-102)", false, kIviBadOptionValue, {}, "98"},
    {"card listed twice", kOneMainframe, "DriverSetup=slots=(1,1)", false, kIviBadOptionValue, {}, "slots"},
    {"range overlaps card", kOneMainframe, "DriverSetup=slots=(2,1-3)", false, kIviBadOptionValue, {}, "slots"},
    {"unknown boolean word", "", "Simulate=maybe", false, kIviBadOptionValue, {}, "maybe"},
    {"boolean without value", "", "Simulate", false, kIviBadOptionValue, {}, ""},
    {"ten reads as true", "", "simulate=10, driversetup=slots=(1=rtd)", false, kSuccess, {{"", 1, "rtd"}}, nullptr},
    {"unknown IVI option", "", "Simulate=True, Foo=1, DriverSetup=slots=(1=rtd)", false, kIviInvalidValue, {},
     "simulate=true,foo=1,"},
    {"framework key left over", "", "Simulate=True, DriverSetup=slots=(1=rtd), Model=qm3300-4251", false,
     kIviInvalidValue, {}, "slots=(1=rtd),model=qm3300-4251"},
    {"loglevel without logfile", "", "Simulate=True, DriverSetup=slots=(1=rtd), loglevel=3", false,
     kIviInvalidValue, {}, "slots=(1=rtd),loglevel=3"},
    {"dropped IVI options", "", "RangeCheck=0, Cache=false, InterchangeCheck=1, RecordCoercions=1, "
     "Simulate=1, DriverSetup=slots=(7=rtd), individualrelaymode=1, debugprint=0", false, kSuccess,
     {{"", 7, "rtd"}}, nullptr},
    {"string ends at the key", "", "Simulate=True, DriverSetup", false, kLibSimulationNeedsSlots, {}, nullptr},
    {"string ends after the key", "", "Simulate=True, DriverSetup=", false, kLibSimulationNeedsSlots, {},
     nullptr},
    {"trailing comma adds no host", "TCPIP0::127.0.0.5::INSTR,", "DriverSetup=slots=(1)", false, kSuccess,
     {{"127.0.0.5", 1, ""}}, nullptr},
    {"lower-case resource", "tcpip0::127.0.0.5::instr", "DriverSetup=slots=(1)", false, kIviResourceUnknown, {},
     nullptr},
    {"empty item in resource list", "TCPIP0::127.0.0.5::INSTR,,TCPIP0::127.0.0.6::INSTR", "DriverSetup=slots=(1)",
     false, kIviResourceUnknown, {}, nullptr},
    {"resource with a device part", "TCPIP0::127.0.0.7::inst0::INSTR", "DriverSetup=slots=(9)", false, kSuccess,
     {{"127.0.0.7", 9, ""}}, nullptr},
};

// GoogleTest finds this function by the type of its argument, so it has to stay in the same
// namespace as OptionCase. Without it a failing case would be shown as raw bytes instead of its
// label.
void PrintTo(const OptionCase& c, std::ostream* out) { *out << c.label; }

class OptionStringTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionStringTest, ParsesAsDocumented) {
  const OptionCase& c = GetParam();
  LibrarySession session;
  // The list starts with an old entry, so the test also shows that Initialize clears it. That
  // matters most in the failing rows, where an empty list is expected.
  std::vector<SlotEntry> slots = {SlotEntry("stale", kRtd, 5)};
  const std::int32_t status = session.Initialize(kRtd, c.resource, c.options, slots, c.defaultSlot);
  EXPECT_EQ(status, c.status) << std::hex << status;
  // A different count ends the test here, before the loop indexes the expected entries.
  ASSERT_EQ(slots.size(), c.slots.size());
  for (std::size_t i = 0; i < slots.size(); ++i) {
    EXPECT_EQ(slots[i].ipAddr, c.slots[i].host) << i;
    EXPECT_EQ(slots[i].slot, c.slots[i].card) << i;
    EXPECT_EQ(slots[i].id, c.slots[i].name) << i;
    EXPECT_EQ(slots[i].type, kRtd) << i;
    EXPECT_FALSE(slots[i].IsChassis()) << i;
  }
  const auto& records = session.errorQueue->Records();
  if (c.argument == nullptr) {
    EXPECT_TRUE(records.empty());
  } else {
    // Checked first because front needs at least one record.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.front().code, c.status);
    EXPECT_EQ(records.front().args[0], c.argument);
  }
  // Options change only when Initialize succeeds.
  EXPECT_EQ(session.options->moduleType, status == kSuccess ? kRtd : -1);
}

INSTANTIATE_TEST_SUITE_P(Table, OptionStringTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so other
                           // characters are dropped: "card number zero" becomes "cardnumberzero".
                           // Two labels that differ only in blanks or punctuation would clash.
                           std::string name;
                           for (const char* p = info.param.label; *p != '\0'; ++p) {
                             // The cast is needed because isalnum is undefined for negative
                             // values, which a plain char can hold.
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

TEST(OptionString, CommitsOptionsOnlyOnSuccess) {
  LibrarySession session;
  std::vector<SlotEntry> slots;
  ASSERT_EQ(session.Initialize(kRtd, "Some Resource", "Simulate=True, Cache=False, QueryInstrStatus=1, "
                               "DriverSetup = Slots=(12=RTD), IndividualRelayMode=true", slots, false),
            kSuccess);
  const SessionOptions& o = *session.options;
  EXPECT_FALSE(o.cache);
  EXPECT_TRUE(o.queryInstrumentStatus);
  EXPECT_TRUE(o.simulateAtInit);
  EXPECT_TRUE(o.individualRelayMode);
  EXPECT_TRUE(session.GetSimulate());
  // The card number is stored here because the list names exactly one card.
  EXPECT_EQ(o.slot, 12);
  // The resource name keeps its blank and its upper case, unlike the option text.
  EXPECT_EQ(o.resourceName, "Some Resource");
  // The stored setup text is everything after the DriverSetup key, so an option that follows the
  // slot list is part of it.
  EXPECT_EQ(o.driverSetup, "slots=(12=rtd),individualrelaymode=true");

  // A failing Initialize leaves the committed options and the simulate flag alone.
  EXPECT_EQ(session.Initialize(kRtd, "tcpip0::x::instr", "Simulate=False, DriverSetup=slots=(1)", slots, false),
            kIviResourceUnknown);
  // The caller's list is emptied even though the session keeps its earlier options.
  EXPECT_TRUE(slots.empty());
  EXPECT_TRUE(session.options->simulateAtInit);
  EXPECT_EQ(session.options->slot, 12);

  // Two slots: no single-slot card number.
  ASSERT_EQ(session.Initialize(kRtd, "", "Simulate=True, DriverSetup=slots=(1-2=rtd)", slots, false), kSuccess);
  // The earlier 12 is replaced by -1, so an old card number cannot be mistaken for one of the two
  // new cards.
  EXPECT_EQ(session.options->slot, -1);
}

// Card 201 belongs to a third mainframe, but the resource names only one. The host lookup is
// range-checked and throws, so this mistake reaches the caller as an exception and not as a
// status. Card 1 is valid and comes first, yet no entry for it is left in the list.
TEST(OptionString, CardWithoutItsMainframeIsCheckedLookup) {
  LibrarySession session;
  std::vector<SlotEntry> slots;
  EXPECT_THROW(session.Initialize(kRtd, kOneMainframe, "DriverSetup=slots=(1,201)", slots, false),
               std::out_of_range);
  EXPECT_TRUE(slots.empty());
}

// Before Initialize the flag can be switched both ways. After a simulated Initialize it can no
// longer be turned off, but setting it to the value it already has still succeeds.
TEST(OptionString, SimulationStateIsFixedAfterSimulatedInitialize) {
  LibrarySession session;
  EXPECT_EQ(session.PutSimulate(true), kSuccess);  // before any Initialize: free to change
  EXPECT_TRUE(session.GetSimulate());
  EXPECT_EQ(session.PutSimulate(false), kSuccess);

  std::vector<SlotEntry> slots;
  // The last argument allows a default slot; without it, simulation with no slot list is refused.
  ASSERT_EQ(session.Initialize(kRtd, "", "Simulate=True", slots, true), kSuccess);
  EXPECT_EQ(session.PutSimulate(false), kIviCannotChangeSimulation);
  EXPECT_EQ(session.PutSimulate(true), kSuccess);
  EXPECT_TRUE(session.GetSimulate());
}

TEST(OptionString, ResourceListHosts) {
  LibrarySession session;
  // Each item gives one host in its own position. Blanks around a host are removed. An item that
  // cannot be used gives an empty string: here the empty item, the lower-case one, the one without
  // an INSTR ending and the serial port. The comma at the end adds nothing, so seven
  // commas-separated places give six hosts.
  const std::vector<std::string> hosts = session.ParseResourceList(
      "TCPIP0::127.0.0.5::INSTR, TCPIP0:: host ::inst0::INSTR,,tcpip0::x::instr,TCPIP0::y,ASRL1::INSTR,");
  EXPECT_EQ(hosts, (std::vector<std::string>{"127.0.0.5", "host", "", "", "", ""}));
  EXPECT_TRUE(session.ParseResourceList("").empty());
}

// A scratch folder for log files; removed with everything in it.
class LogFolder {
 public:
  // The random number keeps test runs that overlap from sharing a folder. The fixed part is lower
  // case without blanks, so it survives the way the option parser changes log paths.
  LogFolder()
      : path_(std::filesystem::temp_directory_path() / ("qorbsessionlogs" + std::to_string(std::random_device()()))) {
    std::filesystem::create_directories(path_);
  }
  // Removal reports through an error code because an exception leaving a destructor would end the
  // program. A failure to remove the folder is ignored.
  ~LogFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TEST(OptionString, LogPathsLoseBlanksAndCaseAndStayOpenAcrossInitialize) {
  // Declared before the session so that it is destroyed after it. The folder is then removed only
  // once the session that holds the open logs is gone.
  LogFolder folder;
  const std::string base = folder.Path().string();
  LibrarySession session;
  std::vector<SlotEntry> slots;
  // Both file names contain a blank and upper-case letters, which the parser takes out: "Call
  // Log.TXT" is created as "calllog.txt".
  const std::string options = "Simulate=True, DriverSetup=slots=(1=rtd), logfile=" + base +
                              "/Call Log.TXT, logmode=a, loglevel=3, selftestlog=" + base + "/Self Test.log";
  ASSERT_EQ(session.Initialize(kRtd, "", options, slots, false), kSuccess);
  EXPECT_TRUE(session.log->IsOpen());
  EXPECT_EQ(session.log->GetLevel(), 3);
  EXPECT_TRUE(session.selfTestLog->IsOpen());
  // The folder part may hold upper case; only the file names are compared.
  bool callLog = false, selfTestLog = false;
  // The order of directory entries is not defined, so the loop notes each name when it comes up
  // and the checks follow after it.
  for (const auto& file : std::filesystem::directory_iterator(folder.Path())) {
    const std::string name = file.path().filename().string();
    callLog |= name == "calllog.txt";
    selfTestLog |= name == "selftest.log";
  }
  EXPECT_TRUE(callLog);
  EXPECT_TRUE(selfTestLog);

  // The logs stay open, so naming them again fails.
  EXPECT_EQ(session.Initialize(kRtd, "", options, slots, false), kLibLogAlreadyOpen);
  EXPECT_TRUE(slots.empty());
}

// The failures come from three different steps: checking the log mode, opening the file, and
// checking for text left over once the known options are taken out.
TEST(OptionString, LogOptionFailures) {
  LogFolder folder;
  const std::string base = folder.Path().string();
  const struct {
    std::string options;
    std::int32_t status;
  } cases[] = {
      {"Simulate=1, DriverSetup=slots=(1=rtd), logfile=" + base + "/My Log.txt, logmode=x", kLibBadLogMode},
      {"Simulate=1, DriverSetup=slots=(1=rtd), logfile=" + base + "/no such folder/x.txt", kIviCannotOpenFile},
      // With a logfile but no logmode, logmode takes the selftestlogmode item's value
      // and leaves "selftest" behind.
      {"Simulate=1, DriverSetup=slots=(1=rtd), logfile=" + base + "/a.txt, selftestlogmode=a", kIviInvalidValue},
  };
  for (const auto& c : cases) {
    // A new session for each case keeps them apart. A log left open by one case would make the
    // next fail with kLibLogAlreadyOpen instead of the status under test.
    LibrarySession session;
    std::vector<SlotEntry> slots;
    EXPECT_EQ(session.Initialize(kRtd, "", c.options, slots, false), c.status) << c.options;
    EXPECT_TRUE(slots.empty());
  }
}

}  // namespace
