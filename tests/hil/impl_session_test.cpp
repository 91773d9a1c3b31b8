// A whole driver session through the implementation layer against a live card:
// initialise, configure channels, read them back, close. The card is not reset, and
// the settings the session changes are read before it and written back after it.
#include <cmath>
#include <memory>
#include <string>

#include "access/qorb_exception.h"
#include "instrument/imp_rtd_simulator.h"
#include "instrument/lib_rtd_simulator_channel.h"
#include "instrument/lib_rtd_simulator_channels.h"
#include "tests/hil/card_keeper.h"
#include "tests/hil/hil_fixture.h"

namespace {

constexpr std::int32_t kModeResistance = 1002;
constexpr std::int32_t kModeOpen = 1000;

// One row drives both the write loop and the read-back loop, so the expected values are the
// written ones.
struct ChannelSetting {
  const char* name;
  std::int32_t sensorType;
  std::int32_t unit;
  double ohms;
};

class ImplSessionTest : public hil::HilTest {
 protected:
  void SetUp() override {
    HilTest::SetUp();
    if (HasFatalFailure()) return;
    keeper = std::make_unique<hil::CardKeeper>(Resource(), Options());
    const std::string read = keeper->Read([](hil::CardKeeper& k) {
      // Kept first and therefore written back last: Restore runs in reverse, through CH2, then
      // CH1, then the mode.
      k.KeepMode();
      k.KeepChannel("CH1");
      k.KeepChannel("CH2");
    });
    ASSERT_EQ("", read) << "reading the settings the test changes";
  }

  void TearDown() override {
    if (keeper) {
      for (const std::string& failure : keeper->Restore()) ADD_FAILURE() << "not put back: " << failure;
    }
    HilTest::TearDown();
  }

  std::unique_ptr<hil::CardKeeper> keeper;
};

TEST_F(ImplSessionTest, InitializeConfigureReadBackClose) {
  // Local to the test body, so it is destroyed before TearDown opens the keeper's session, even
  // when an ASSERT returns early.
  ImpRTDSimulator driver;
  try {
    ASSERT_GE(driver.Initialize(Resource(), false, false, Options()), 0);
    ASSERT_TRUE(driver.Initialized.Get());
    ASSERT_GE(driver.channels->Count.Get(), 2);

    driver.Mode.Set(kModeResistance);
    EXPECT_EQ(driver.Mode.Get(), kModeResistance);

    // The rows differ in every field, so settings that land on the wrong channel show up. The one
    // percent tolerance below accepts 108.9 to 111.1 ohms for CH1 and 2475 to 2525 for CH2.
    const ChannelSetting settings[] = {{"CH1", 1000, 1001, 110.0}, {"CH2", 1008, 1002, 2500.0}};
    for (const ChannelSetting& s : settings) {
      SCOPED_TRACE(s.name);
      LibRTDSimulatorChannel& ch = *driver.channels->Item.Get(s.name);
      ch.ConfigureTemperature(s.sensorType, s.unit);
      ch.Output.Set(s.ohms);
      ch.Enabled.Set(true);
    }
    // Reading starts only after both channels are written, so a write to CH2 that disturbed CH1 is
    // caught.
    for (const ChannelSetting& s : settings) {
      SCOPED_TRACE(s.name);
      LibRTDSimulatorChannel& ch = *driver.channels->Item.Get(s.name);
      EXPECT_EQ(ch.RTDType.Get(), s.sensorType);
      EXPECT_EQ(ch.EUConversion.Get(), s.unit);
      // The card sets the closest resistance it can.
      EXPECT_NEAR(ch.Output.Get(), s.ohms, s.ohms * 0.01);
      EXPECT_TRUE(ch.Enabled.Get());
      // Each channel is switched off once checked, before the mode changes and the session closes.
      // TearDown later writes back the state that was found.
      ch.Enabled.Set(false);
    }
    driver.Mode.Set(kModeOpen);
    EXPECT_GE(driver.Close(), 0);
  } catch (const QORBException& failure) {
    FAIL() << hil::DriverError(failure);
  }
  // The object outlives its session and must report that the session has ended. FAIL returns from
  // the test, so a driver exception does not reach this check.
  EXPECT_FALSE(driver.Initialized.Get());
}

}  // namespace
