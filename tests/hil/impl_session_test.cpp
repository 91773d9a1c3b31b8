// A whole driver session through the implementation layer against a live card:
// initialise, configure channels, read them back, close.
#include <cmath>
#include <string>

#include "access/qorb_exception.h"
#include "instrument/imp_rtd_simulator.h"
#include "instrument/lib_rtd_simulator_channel.h"
#include "instrument/lib_rtd_simulator_channels.h"
#include "tests/hil/hil_fixture.h"

namespace {

constexpr std::int32_t kModeResistance = 1002;
constexpr std::int32_t kModeOpen = 1000;

struct ChannelSetting {
  const char* name;
  std::int32_t sensorType;
  std::int32_t unit;
  double ohms;
};

class ImplSessionTest : public hil::HilTest {};

TEST_F(ImplSessionTest, InitializeConfigureReadBackClose) {
  ImpRTDSimulator driver;
  const std::string resource = "TCPIP0::" + Host() + "::INSTR";
  const std::string options = "DriverSetup=slots=(" + std::to_string(Slot()) + ")";
  try {
    ASSERT_GE(driver.Initialize(resource, false, true, options), 0);
    ASSERT_TRUE(driver.Initialized.Get());
    ASSERT_GE(driver.channels->Count.Get(), 2);

    driver.Mode.Set(kModeResistance);
    EXPECT_EQ(driver.Mode.Get(), kModeResistance);

    const ChannelSetting settings[] = {{"CH1", 1000, 1001, 110.0}, {"CH2", 1008, 1002, 2500.0}};
    for (const ChannelSetting& s : settings) {
      SCOPED_TRACE(s.name);
      LibRTDSimulatorChannel& ch = *driver.channels->Item.Get(s.name);
      ch.ConfigureTemperature(s.sensorType, s.unit);
      ch.Output.Set(s.ohms);
      ch.Enabled.Set(true);
    }
    for (const ChannelSetting& s : settings) {
      SCOPED_TRACE(s.name);
      LibRTDSimulatorChannel& ch = *driver.channels->Item.Get(s.name);
      EXPECT_EQ(ch.RTDType.Get(), s.sensorType);
      EXPECT_EQ(ch.EUConversion.Get(), s.unit);
      // The card sets the closest resistance it can.
      EXPECT_NEAR(ch.Output.Get(), s.ohms, s.ohms * 0.01);
      EXPECT_TRUE(ch.Enabled.Get());
      ch.Enabled.Set(false);
    }
    driver.Mode.Set(kModeOpen);
    EXPECT_GE(driver.Close(), 0);
  } catch (const QORBException& failure) {
    FAIL() << "driver error 0x" << std::hex << static_cast<std::uint32_t>(failure.code) << ": "
           << failure.message;
  }
  EXPECT_FALSE(driver.Initialized.Get());
}

}  // namespace
