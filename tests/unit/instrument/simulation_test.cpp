// In simulation nothing is sent: setters cache, flag and real getters give the cached
// value, integer getters give (and cache) 0.
#include "access/status_codes.h"
#include "tests/unit/instrument/instrument_fixture.h"

namespace instrument_test {
namespace {

class SimulationTest : public InstrumentTest {
 protected:
  // Only the root is created here. The fixture's mainframe and card pointers stay null, so tests
  // of this class must not use them or CardRequests.
  void SetUp() override { InitializeSimulated(); }
};

TEST_F(SimulationTest, InitializeNeedsNoCardAndMakesEightChannels) {
  bool initialized = false;
  root->get_Initialized(&initialized);
  EXPECT_TRUE(initialized);
  EXPECT_EQ(Cache().channelRecords.size(), 8u);
  // Starts as true, so the check below passes only if the getter really writes false.
  bool failsafe = true;
  root->get_BackplaneFailsafe(&failsafe);
  EXPECT_FALSE(failsafe);
  std::int32_t count = 0;
  root->channels->get_Count(&count);
  EXPECT_EQ(count, 8);
}

TEST_F(SimulationTest, CardWideIntegersReadAsZero) {
  std::int32_t mode = -1;
  root->get_Mode(&mode);
  EXPECT_EQ(mode, 0);
  root->put_Delay(5);
  EXPECT_EQ(Cache().Delay, 5);
  std::int32_t delay = -1;
  // Reading is destructive for integers in simulation: the getter returns 0 and stores it over the
  // 5 that was just set. To see what a setter stored, look at the cache before calling the getter.
  root->get_Delay(&delay);
  EXPECT_EQ(delay, 0);
  EXPECT_EQ(Cache().Delay, 0);
  EXPECT_EQ(root->Initiate(), 0);
  EXPECT_EQ(root->Abort(), 0);
}

TEST_F(SimulationTest, ChannelValuesReadBackFromTheCache) {
  LibRTDSimulatorChannel& ch = Channel("CH2");
  double output = 0.0;
  ch.get_Output(&output);
  // No value was set yet, so this is the preset of a fresh record.
  EXPECT_EQ(output, 99999.0);
  ch.put_Output(12.5);
  ch.get_Output(&output);
  EXPECT_EQ(output, 12.5);

  bool enabled = false;
  ch.put_Enabled(true);
  ch.get_Enabled(&enabled);
  EXPECT_TRUE(enabled);

  double current = -1.0;
  ch.get_MeasuredCurrent(&current);
  EXPECT_EQ(current, 0.0);

  ch.put_EUConversion(1001);
  EXPECT_EQ(Record(2).EUConversion, 1001);
  std::int32_t unit = -1;
  ch.get_EUConversion(&unit);
  EXPECT_EQ(unit, 0);
  EXPECT_EQ(Record(2).EUConversion, 0);

  ch.ConfigureTemperature(1004, 1002);
  // Both settings are read from the cache because their getters would return 0 and overwrite them.
  EXPECT_EQ(Record(2).RTDType, 1004);
  EXPECT_EQ(Record(2).EUConversion, 1002);

  std::vector<double> coefficients{1.0};
  ch.GetCoefficients(&coefficients);
  // The three coefficients are appended as zeros and the 1.0 already in the vector stays, which
  // makes four values.
  EXPECT_EQ(coefficients, (std::vector<double>{1.0, 0.0, 0.0, 0.0}));
}

TEST_F(SimulationTest, BindingsReachTheOperations) {
  LibRTDSimulatorChannel& ch = Channel("CH1");
  ch.Output.Set(250.0);
  EXPECT_EQ(ch.Output.Get(), 250.0);
  ch.Enabled.Set(true);
  EXPECT_TRUE(ch.Enabled.Get());
  EXPECT_EQ(root->Mode.Set(1002), 0);
  // Checked in the cache, since Mode.Get would go through the integer getter and give 0.
  EXPECT_EQ(Cache().Mode, 1002);
  EXPECT_TRUE(root->Initialized.Get());
  EXPECT_EQ(root->channels->Count.Get(), 8);
  EXPECT_EQ(root->channels->Name.Get(8), "CH8");
}

TEST_F(SimulationTest, UnboundBindingThrowsInsteadOfCallingThroughNull) {
  // A default-constructed binding has no object to call, and Get must report that as an ordinary
  // library error code.
  ReadOnlyProperty<LibRTDSimulator, bool> empty;
  EXPECT_EQ(CodeOf([&] { empty.Get(); }), kLibPropertyNotInitialized);
}

}  // namespace
}  // namespace instrument_test
