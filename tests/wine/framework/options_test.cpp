// The six session options: getters, setters, the Simulate rule and their reset to the
// values Initialize left.
#include <vector>

#include "framework_fixture.h"

namespace {

using Options = FrameworkTest;
using Calls = std::vector<std::string>;

// The six getters go through one table of member pointers, so each gets the same two checks: a
// valid pointer receives the option's value, and a null one is refused with a report naming the
// getter and its parameter.
TEST_F(Options, GettersAnswerVariantTrueOrFalseAndNameANullPointer) {
  DriverHandle driver = MakeDriver();
  ASSERT_EQ(Init(*driver, L"Simulate=true, Cache=false, RecordCoercions=true"), S_OK);
  const struct {
    const char* method;
    HRESULT (CDriver::*get)(VARIANT_BOOL*);
    VARIANT_BOOL expected;
  } cases[] = {
      {"get_Cache", &CDriver::get_Cache, VARIANT_FALSE},
      {"get_InterchangeCheck", &CDriver::get_InterchangeCheck, VARIANT_FALSE},
      {"get_QueryInstrumentStatus", &CDriver::get_QueryInstrumentStatus, VARIANT_FALSE},
      {"get_RangeCheck", &CDriver::get_RangeCheck, VARIANT_TRUE},
      {"get_RecordCoercions", &CDriver::get_RecordCoercions, VARIANT_TRUE},
      {"get_Simulate", &CDriver::get_Simulate, VARIANT_TRUE},
  };
  for (const auto& c : cases) {
    // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a getter that returned S_OK without
    // writing its result would fail the comparison below.
    VARIANT_BOOL value = 7;
    EXPECT_EQ((driver.get()->*c.get)(&value), S_OK) << c.method;
    EXPECT_EQ(value, c.expected) << c.method;
    EXPECT_EQ((driver.get()->*c.get)(nullptr), static_cast<HRESULT>(0x80047058));
    // Message 0x16 carries the method first and the parameter second; 0x80047058 is the result the
    // recording reporter pairs with it.
    EXPECT_TRUE(Reported(driver->Reporter().Last(), 0x16, {c.method, "val"}));
  }
  ASSERT_EQ(driver->Close(), S_OK);
}

// A session initialized with simulation stays simulated; one initialized without may
// switch it on and off again. Any nonzero VARIANT_BOOL is true.
TEST_F(Options, SimulateCannotBeSwitchedOffWhenTheSessionStartedSimulated) {
  // The first row is the refused one, and its flag must still be true afterwards. The row with 1
  // would catch a setter that compares with VARIANT_TRUE, which is -1.
  const struct {
    const wchar_t* options;
    VARIANT_BOOL put;
    HRESULT expected;
    bool simulateAfter;
  } cases[] = {
      {L"Simulate=true", VARIANT_FALSE, static_cast<HRESULT>(0x80047062), true},
      {L"Simulate=true", VARIANT_TRUE, S_OK, true},
      {L"Simulate=false", VARIANT_TRUE, S_OK, true},
      {L"Simulate=false", 1, S_OK, true},
      {L"Simulate=false", VARIANT_FALSE, S_OK, false},
  };
  for (const auto& c : cases) {
    // A new driver for each row keeps the flag and the reports of one row out of the next.
    DriverHandle driver = MakeDriver();
    ASSERT_EQ(Init(*driver, c.options), S_OK);
    // The qualified name calls CDriver's own put_Simulate, even where the driver's class overrides
    // it.
    EXPECT_EQ(driver->CDriver::put_Simulate(c.put), c.expected) << c.options;
    EXPECT_EQ(driver->GetSimulateFlag(), c.simulateAfter) << c.options;
    // Only the first row fails, so the last report is looked at only there; message 0x1F has no
    // inserts.
    if (FAILED(c.expected)) {
      EXPECT_TRUE(Reported(driver->Reporter().Last(), 0x1F, {}));
    }
    ASSERT_EQ(driver->Close(), S_OK);
  }
  // Switched on and off again in a session that started without it.
  DriverHandle driver = MakeDriver();
  ASSERT_EQ(Init(*driver, L"Simulate=false"), S_OK);
  EXPECT_EQ(driver->CDriver::put_Simulate(VARIANT_TRUE), S_OK);
  // The flag is true at this point, yet switching it off is accepted: what counts is how the
  // session started, not the current value.
  EXPECT_EQ(driver->CDriver::put_Simulate(VARIANT_FALSE), S_OK);
  EXPECT_FALSE(driver->GetSimulateFlag());
  ASSERT_EQ(driver->Close(), S_OK);
}

TEST_F(Options, InterchangeCheckCanOnlyBeSwitchedOff) {
  DriverHandle driver = MakeDriver();
  ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);
  EXPECT_EQ(driver->CDriver::put_InterchangeCheck(VARIANT_TRUE), static_cast<HRESULT>(0x80047013));
  // Message 0x0B lists value, parameter, method, so here the method comes last, unlike in 0x16.
  EXPECT_TRUE(Reported(driver->Reporter().Last(), 0x0B, {"VARIANT_TRUE", "val", "put_InterchangeCheck"}));
  // The refused put must not have stored its value.
  EXPECT_FALSE(driver->GetInterchangeCheckFlag());
  EXPECT_EQ(driver->CDriver::put_InterchangeCheck(VARIANT_FALSE), S_OK);
  ASSERT_EQ(driver->Close(), S_OK);
}

TEST_F(Options, SwitchingStatusChecksOnClearsTheInstrumentStatusUnlessSimulated) {
  DriverHandle driver = MakeDriver();
  ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);
  // In simulation the put succeeds although there is no I/O object to clear a status on.
  EXPECT_EQ(driver->CDriver::put_QueryInstrumentStatus(VARIANT_TRUE), S_OK);
  ASSERT_EQ(driver->CDriver::put_Simulate(VARIANT_TRUE), S_OK);
  ASSERT_EQ(driver->Close(), S_OK);

  // The same driver is initialized a second time after Close. Now the put does reach the status
  // clear, which fails with message 0x30 and its result 0x80044001.
  ASSERT_EQ(Init(*driver, L""), S_OK);
  EXPECT_EQ(driver->CDriver::put_QueryInstrumentStatus(VARIANT_TRUE), static_cast<HRESULT>(0x80044001));
  EXPECT_TRUE(Reported(driver->Reporter().Last(), 0x30, {"IO not available."}));
  EXPECT_TRUE(driver->GetQueryInstrumentStatusFlag());  // stored before the status clear
  // Switching the checks off needs no I/O, so it succeeds where switching them on failed.
  EXPECT_EQ(driver->CDriver::put_QueryInstrumentStatus(VARIANT_FALSE), S_OK);
  ASSERT_EQ(driver->Close(), S_OK);
}

TEST_F(Options, ApplyInitOptionsPutsEachOptionBackThroughTheComMethods) {
  DriverHandle driver = MakeDriver();
  ASSERT_EQ(Init(*driver, L"Cache=false, RangeCheck=false, RecordCoercions=true"), S_OK);
  // Three options are moved away from the values Initialize left, so that putting them back shows
  // in the flags.
  driver->CDriver::put_Cache(VARIANT_TRUE);
  driver->CDriver::put_RangeCheck(VARIANT_TRUE);
  driver->CDriver::put_Simulate(VARIANT_TRUE);
  // The log is emptied so that the comparison below sees only the puts ApplyInitOptions makes.
  driver->calls.clear();
  EXPECT_EQ(driver->ApplyInitOptions(), S_OK);
  // The whole list is compared, which fixes the order and the number of puts. RecordCoercions is
  // put too, although it never changed.
  EXPECT_EQ(driver->calls, (Calls{"put_Cache=false", "put_InterchangeCheck=false",
                                  "put_QueryInstrumentStatus=false", "put_RangeCheck=false",
                                  "put_RecordCoercions=true", "put_Simulate=false"}));
  EXPECT_FALSE(driver->GetCacheFlag());
  EXPECT_FALSE(driver->GetRangeCheckFlag());
  EXPECT_FALSE(driver->GetSimulateFlag());
  ASSERT_EQ(driver->Close(), S_OK);
}

TEST_F(Options, ApplyInitOptionsStopsAtTheFirstFailingPut) {
  DriverHandle driver = MakeDriver();
  ASSERT_EQ(Init(*driver, L"Simulate=true, RecordCoercions=true"), S_OK);
  // Moved away from its initial true. If it is still false at the end, the put that follows the
  // failing one was not made.
  driver->CDriver::put_RecordCoercions(VARIANT_FALSE);
  driver->script.failingPut = "put_RangeCheck";
  driver->calls.clear();
  EXPECT_EQ(driver->ApplyInitOptions(), E_ACCESSDENIED);
  // The failing put is itself in the log, with nothing after it, and its error is what
  // ApplyInitOptions returns.
  EXPECT_EQ(driver->calls, (Calls{"put_Cache=true", "put_InterchangeCheck=false",
                                  "put_QueryInstrumentStatus=false", "put_RangeCheck=true"}));
  EXPECT_FALSE(driver->GetRecordCoercionsFlag());
  ASSERT_EQ(driver->Close(), S_OK);
}

TEST_F(Options, ResetWithDefaultsResetsThenPutsTheOptionsBack) {
  DriverHandle driver = MakeDriver();
  ASSERT_EQ(Init(*driver, L"Simulate=true, Cache=false"), S_OK);
  driver->CDriver::put_Cache(VARIANT_TRUE);
  driver->calls.clear();
  EXPECT_EQ(driver->CDriver::ResetWithDefaults(), S_OK);
  // Cache is the first option put back, and nothing else is logged ahead of it.
  EXPECT_EQ(driver->calls.front(), "put_Cache=false");
  EXPECT_FALSE(driver->GetCacheFlag());
  ASSERT_EQ(driver->Close(), S_OK);

  // Not simulated, the reset query needs the I/O object: the options stay as they are.
  ASSERT_EQ(Init(*driver, L"Cache=false"), S_OK);
  driver->CDriver::put_Cache(VARIANT_TRUE);
  // The reset fails first and its error is returned, so Cache keeps the true put above instead of
  // going back to false.
  EXPECT_EQ(driver->CDriver::ResetWithDefaults(), static_cast<HRESULT>(0x80044001));
  EXPECT_TRUE(driver->GetCacheFlag());
  ASSERT_EQ(driver->Close(), S_OK);
}

}  // namespace
