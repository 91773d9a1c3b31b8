// A program that opens sessions faster than the local ports allow. The driver binds every
// connection to a free local port of the dynamic range, and that port stays in TIME_WAIT
// for a minute after Close; once none is free, Initialize must fail with the connect
// error "Local address is in use.", leave nothing behind, and work again as soon as a
// port is free.
//
// Runs only in a private network namespace with a narrow port range (tools/netns-run.sh,
// as CTest runs it), where the ports can be used up without taking one from the machine:
// the test takes all but a few itself, the sessions use those up, and freeing its own
// gives sessions back at once, without a minute's wait for TIME_WAIT.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/emulator/card_emulator.h"
#include "tests/emulator/rtd_card_model.h"
#include "tests/ports/driver_paths.h"
#include "tests/ports/port_hog.h"

namespace {

constexpr int kSpare = 3;     // ports left free for sessions
constexpr int kRefused = 20;  // attempts once none is left
constexpr int kLargestRange = 4096;

struct Expected {
  const char* path;
  std::uint32_t status;
  const char* text;
};

const Expected kExpected[] = {
    {"layer", 0xFFFF400B,
     "Driver error code 0xffff400b : Unable to connect to the specified instrument.  "
     "Error 'Local address is in use.'"},
    {"c", 0xBFFA4001,
     "QORBRTDSimulator: Driver error code 0xffff400b : Unable to connect to the specified instrument.  "
     "Error 'Local address is in use.'"},
    {"com", 0x80044001,
     "QORBRTDSimulator: Driver error code 0xffff400b : Unable to connect to the specified instrument.  "
     "Error 'Local address is in use.'"},
};

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

const Expected* ExpectedOf(const std::string& path) {
  for (const Expected& row : kExpected) {
    if (path == row.path) return &row;
  }
  return nullptr;
}

class PortExhaustion : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("QORB_NETNS_PORTS") == nullptr) {
      GTEST_SKIP() << "runs only in a private network namespace with a narrow port range: tools/netns-run.sh";
    }
    const ports::PortRange range = ports::PrivateNamespacePorts();
    ASSERT_GT(range.Size(), 0) << "QORB_NETNS_PORTS and the system's local port range differ";
    ASSERT_LE(range.Size(), kLargestRange) << "not a narrow port range";
    mainframe_ = emu::CardEmulator::OnRandomLoopback();
    mainframe_->Insert(1, std::make_shared<emu::RtdCardModel>());
    resource_ = "TCPIP0::" + mainframe_->Address() + "::INSTR";
  }

  // kSpare sessions, then kRefused attempts that must all be refused alike; nothing
  // held more after those than before them; then sessions again once ports are free.
  void UseUpPorts(ports::SessionPath& path, const Expected& expected) {
    ASSERT_TRUE(path.OpenAndClose(resource_).opened) << "no session even before the ports ran out";
    ports::PortHog hog(kLargestRange);
    ASSERT_TRUE(hog.TookAll()) << hog.Why();
    hog.Free(kSpare);
    for (int i = 0; i < kSpare; ++i) {
      const ports::Outcome outcome = path.OpenAndClose(resource_);
      EXPECT_TRUE(outcome.opened) << "session " << i << " of " << kSpare << " free ports: " << outcome.text;
    }
    const ports::HandleCensus before = ports::CountHandles();
    for (int i = 0; i < kRefused; ++i) {
      const ports::Outcome outcome = path.OpenAndClose(resource_);
      EXPECT_FALSE(outcome.opened) << "attempt " << i << " with no port free";
      EXPECT_EQ(Hex(outcome.status), Hex(expected.status)) << "attempt " << i;
      EXPECT_EQ(outcome.text, expected.text) << "attempt " << i;
    }
    const ports::HandleCensus after = ports::CountHandles();
    EXPECT_GT(ports::Total(before), 0) << "this process's handles cannot be counted here";
    EXPECT_EQ(ports::OwnGrowth(before, after), 0)
        << "held after " << kRefused << " refused attempts:" << ports::Changes(before, after);
    EXPECT_EQ(ports::OpenConnectionsTo(mainframe_->Address(), emu::kMainframePort), 0);
    hog.FreeAll();
    const ports::Outcome again = path.OpenAndClose(resource_);
    EXPECT_TRUE(again.opened) << "no session once ports are free again: " << again.text;
  }

  std::unique_ptr<emu::CardEmulator> mainframe_;
  std::string resource_;
};

TEST_F(PortExhaustion, InitializeRefusedWithTheConnectErrorLeavesNothingAndRecovers) {
  ports::DriverPaths paths;
  for (const auto& path : paths.All()) {
    SCOPED_TRACE("path " + path->Name());
    const Expected* expected = ExpectedOf(path->Name());
    ASSERT_NE(expected, nullptr);
    UseUpPorts(*path, *expected);
  }
  EXPECT_FALSE(paths.ObjectsOutlivedSessions()) << "a driver object outlived its session";
}

}  // namespace
