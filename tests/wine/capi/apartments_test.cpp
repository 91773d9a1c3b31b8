// The C program of apartments_client.c against the driver as users install it
// (registered, with the IVI driver type library it builds on) and the card emulator:
// the session opened by its UI thread, a single-threaded apartment, and driven from
// a worker of another apartment through COM proxies.
//
// The platform these tests run on does not carry COM error information across
// apartments, so the worker's calls are judged by status and value, and error texts
// in the UI thread's apartment only.
#include "tests/wine/capi/capi_fixture.h"

#include <cstring>
#include <memory>
#include <string>

#include "tests/emulator/card_emulator.h"
#include "tests/emulator/rtd_card_model.h"
#include "tests/wine/capi/apartments_client.h"
#include "tests/wine/capi/channel_calls.h"
#include "tests/wine/com_module/server_dll.h"
#include "tests/wine/com_module/server_footprint.h"

namespace capi_test {
namespace {

using qorb::test::ClassesRoots;
using qorb::test::RegistryGuard;
using qorb::test::ServerDll;

// The driver DLL this program loaded, beside it, which registration then names.
std::wstring LoadedDriverPath() {
  wchar_t path[MAX_PATH * 2] = {};
  const DWORD length = GetModuleFileNameW(GetModuleHandleW(L"QORBRTDSimulator.dll"), path, MAX_PATH * 2);
  return std::wstring(path, length);
}

// Calls the worker makes: the card-wide one, a read of every channel attribute and a
// write of each writable one, and every function that takes a channel.
int ExpectedCallCount() {
  int count = 1 + kCChannelFunctionCount;
  for (int i = 0; i < kCChannelAttributeCount; ++i) count += kCChannelAttributes[i].writable ? 2 : 1;
  return count;
}

// The generated tables hold every export with a channel parameter (the calibration
// writes and reads, the raw card values, the channel functions and the two array
// reads) and every attribute the public header marks as a channel attribute.
TEST(ChannelCalls, CoverEveryChannelExportAndAttribute) {
  EXPECT_EQ(kCChannelFunctionCount, 18);
  EXPECT_EQ(kCChannelAttributeCount, 12);
}

class Apartments : public ::testing::TestWithParam<CWorkerApartment> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ivi_.loaded()) << ivi_.LoadFailure();
    ASSERT_TRUE(driver_.loaded()) << driver_.LoadFailure();
    ASSERT_EQ(ivi_.DllRegisterServer(), S_OK);
    ASSERT_EQ(driver_.DllRegisterServer(), S_OK);
    mainframe_ = emu::CardEmulator::OnRandomLoopback();
    card_ = std::make_shared<emu::RtdCardModel>();
    mainframe_->Insert(1, card_);
    resource_ = "TCPIP0::" + mainframe_->Address() + "::INSTR";
  }

  ClassesRoots roots_;
  RegistryGuard guard_{roots_};
  ServerDll ivi_{qorb::test::IviTypeLibDllPath()};
  ServerDll driver_{LoadedDriverPath()};
  std::unique_ptr<emu::CardEmulator> mainframe_;
  std::shared_ptr<emu::RtdCardModel> card_;
  std::string resource_;
};

TEST_P(Apartments, WorkerDrivesTheUiThreadsSession) {
  CApartmentReport report;
  CApartmentsRun(resource_.c_str(), "DriverSetup=slots=(1)", GetParam(), &report);
  ASSERT_EQ(report.init, VI_SUCCESS) << ErrorOf(VI_NULL).text;
  EXPECT_TRUE(report.finished);

  EXPECT_EQ(report.callCount, ExpectedCallCount());
  for (int i = 0; i < report.callCount; ++i) {
    const CCallRecord& call = report.calls[i];
    EXPECT_EQ(call.status, VI_SUCCESS) << call.what;
    EXPECT_TRUE(call.valueKept) << call.what << " read back another value";
  }
  // A failure has the same status on both sides; its text shows in the session's own
  // apartment.
  EXPECT_LT(report.uiFailure, 0);
  EXPECT_NE(report.uiFailure, VI_ERROR);
  EXPECT_NE(std::strlen(report.uiFailureText), 0u);
  EXPECT_EQ(report.workerFailure, report.uiFailure);
  EXPECT_EQ(report.close, VI_SUCCESS);

  // What the worker set is what the card holds.
  EXPECT_TRUE(card_->State().calMode);
  EXPECT_EQ(card_->Channel(1).output, 12.5);
  EXPECT_TRUE(card_->Channel(1).enabled);
}

std::string WorkerName(const ::testing::TestParamInfo<CWorkerApartment>& info) {
  const char* const names[] = {"WithoutCom", "Multithreaded", "SingleThreaded"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Workers, Apartments,
                         ::testing::Values(kWorkerWithoutCom, kWorkerMultithreaded, kWorkerSingleThreaded),
                         WorkerName);

}  // namespace
}  // namespace capi_test
