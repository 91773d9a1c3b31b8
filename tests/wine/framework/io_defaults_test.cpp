// The message-based defaults of a driver that has an I/O object: what each sends, how
// long it waits and how it reads the reply.
#include <vector>

#include "framework_fixture.h"

namespace {

using IoDefaults = FrameworkTest;
using Calls = std::vector<std::string>;

// Runs each test in an unsimulated session whose I/O object appears only after Initialize and is
// gone again before Close, so the framework's message-based bodies meet it only inside the test
// itself.
class WithIo : public IoDefaults {
 protected:
  void SetUp() override {
    IoDefaults::SetUp();
    driver = MakeDriver();
    ASSERT_EQ(Init(*driver, L""), S_OK);
    driver->script.ioAvailable = true;
  }
  void TearDown() override {
    driver->script.ioAvailable = false;
    EXPECT_EQ(driver->Close(), S_OK);
    // The driver has to go before the base TearDown, which counts the driver and channel objects
    // still alive.
    driver.reset();
    IoDefaults::TearDown();
  }
  DriverHandle driver;
};

TEST_F(WithIo, DisableAndResetQueryWithTheirOwnTimeouts) {
  // One reply for each query. *OPC? answers only when the reset is finished, so reading the "1" is
  // what makes these calls wait for the instrument.
  Io().replies = {"1", "1"};
  EXPECT_EQ(driver->CDriver::Disable(), S_OK);
  EXPECT_EQ(driver->CDriver::Reset(), S_OK);
  EXPECT_EQ(Io().calls, (Calls{"query *RST;*OPC? 30000", "read 30000", "query *RST;*OPC? 30000",
                               "read 30000"}));
  EXPECT_EQ(driver->CDriver::ClearStatus(), S_OK);
  EXPECT_EQ(Io().calls.back(), "write *CLS -2");
}

TEST_F(WithIo, SelfTestReadsTheResultNumber) {
  const struct {
    const char* reply;
    HRESULT hr;
    LONG result;
    const char* message;
  } cases[] = {
      {"0", S_OK, 0, "Selftest passed"},
      {" 3", S_OK, 3, "Selftest failed"},
      {"x", static_cast<HRESULT>(0x80047059), -1, nullptr},
  };
  for (const auto& c : cases) {
    Io().replies = {c.reply};
    // Set to -1 again for each case, so the unreadable reply "x" shows that result is left
    // untouched on failure. The leading space of " 3" is accepted.
    LONG result = -1;
    BSTR message = nullptr;
    EXPECT_EQ(driver->CDriver::SelfTest(&result, &message), c.hr) << c.reply;
    EXPECT_EQ(result, c.result);
    if (c.message != nullptr) {
      EXPECT_EQ(Text(message), c.message);
    }
  }
  EXPECT_EQ(Io().calls.front(), "query *TST? 30000");
}

TEST_F(WithIo, ErrorQueryTurnsStatusChecksOffForItsOwnQuery) {
  driver->SetQueryInstrumentStatusFlag(true);
  // The reply splits at the comma into the code -113 and the text, whose quotes are removed. The
  // one query runs with status checks off, although the flag is on before and after the call.
  Io().replies = {"-113,\"Undefined header\""};
  LONG code = 0;
  BSTR message = nullptr;
  ASSERT_EQ(driver->CDriver::ErrorQuery(&code, &message), S_OK);
  EXPECT_EQ(code, -113);
  EXPECT_EQ(Text(message), "Undefined header");
  EXPECT_EQ(Io().statusChecksDuringQueries, (std::vector<bool>{false}));
  EXPECT_TRUE(driver->GetQueryInstrumentStatusFlag());
  driver->SetQueryInstrumentStatusFlag(false);

  Io().replies = {"no number"};
  EXPECT_EQ(driver->CDriver::ErrorQuery(&code, &message), static_cast<HRESULT>(0x80047059));
  EXPECT_TRUE(Reported(driver->Reporter().Last(), 0x17, {}));
}

TEST_F(WithIo, IdentityQuerySplitsTheReply) {
  // The four fields are manufacturer, model, serial number and firmware revision. Blanks around a
  // field are removed: " Model 7 " becomes "Model 7".
  Io().replies = {"Maker, Model 7 ,SN42,2.0"};
  ASSERT_EQ(driver->CDriver::QueryIdentity(), S_OK);
  EXPECT_EQ(driver->GetInstrumentModel(), "Model 7");
  EXPECT_EQ(driver->GetSerialNumber(), "SN42");
  BSTR text = nullptr;
  ASSERT_EQ(driver->get_InstrumentManufacturer(&text), S_OK);
  EXPECT_EQ(Text(text), "Maker");
  ASSERT_EQ(driver->get_InstrumentFirmwareRevision(&text), S_OK);
  EXPECT_EQ(Text(text), "2.0");
}

TEST_F(WithIo, StatusPollReportsTheErrorBitsOfTheEventRegister) {
  driver->SetQueryInstrumentStatusFlag(true);
  // Only error bits fail the poll: 4 (query error) and 32 (command error) do, while 1 (operation
  // complete) and 128 (power on) do not.
  const struct {
    const char* reply;
    HRESULT hr;
  } cases[] = {{"0", S_OK}, {"1", S_OK}, {"128", S_OK}, {"4", static_cast<HRESULT>(0x80047001)},
               {"32", static_cast<HRESULT>(0x80047001)}};
  for (const auto& c : cases) {
    Io().replies = {c.reply};
    EXPECT_EQ(driver->PollInstrumentError(), c.hr) << c.reply;
  }
  // A failed read clears the I/O object and reports an instrument error.
  Io().calls.clear();
  EXPECT_EQ(driver->PollInstrumentError(), static_cast<HRESULT>(0x80047001));
  EXPECT_EQ(Io().calls.back(), "clear");
  driver->SetQueryInstrumentStatusFlag(false);
}

TEST_F(WithIo, AnUnknownResourceNamesTheDescriptor) {
  Io().openResult = static_cast<HRESULT>(0x80047060);
  // OpenIO returns the result of the open unchanged and adds the descriptor given to Initialize to
  // the report.
  EXPECT_EQ(driver->CDriver::OpenIO(), static_cast<HRESULT>(0x80047060));
  EXPECT_TRUE(Reported(driver->Reporter().Last(), 0x1D, {},
                       "Resource descriptor = TCPIP::127.0.0.1::7117."));
  EXPECT_EQ(Io().calls.back(), "open TCPIP::127.0.0.1::7117");
}

}  // namespace
