// The driver's ramp, preset, trigger, platform, calibration and utility operations
// against a live card: values written come back as the card holds them. Nothing here
// writes calibration data; every setting a test changes is read before it and
// written back after it, however the test ended.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "access/qorb_exception.h"
#include "instrument/imp_rtd_simulator.h"
#include "instrument/lib_inherent_capability_identity.h"
#include "instrument/lib_inherent_capability_utility.h"
#include "instrument/lib_rtd_simulator_calibration.h"
#include "instrument/lib_rtd_simulator_calibration_card.h"
#include "instrument/lib_rtd_simulator_channel.h"
#include "instrument/lib_rtd_simulator_channels.h"
#include "instrument/lib_rtd_simulator_platform.h"
#include "instrument/lib_rtd_simulator_preset.h"
#include "instrument/lib_rtd_simulator_ramp.h"
#include "instrument/lib_rtd_simulator_trigger.h"
#include "tests/hil/card_keeper.h"
#include "tests/hil/hil_fixture.h"

namespace hil {
namespace {

// Two driver sessions take turns on the card. The keeper's session reads the settings and closes
// before root opens for the test body, and TearDown closes root before the keeper opens a session
// again to write them back.
class DriverCapabilities : public HilTest {
 protected:
  void SetUp() override {
    HilTest::SetUp();
    // A failed ASSERT in HilTest::SetUp only returns from that function, so it has to be checked
    // here. Without this the keeper would be built from a host or slot that was never set.
    if (HasFatalFailure()) return;
    keeper = std::make_unique<CardKeeper>(Resource(), Options());
    // Everything the tests below change.
    const std::string read = keeper->Read([](CardKeeper& k) {
      // The channels match what the tests write: CH2 for ramp and preset, CH1 for the gain. A test
      // that changes another setting needs its Keep call here, or nothing puts that setting back.
      k.KeepRamp("CH2");
      k.KeepPreset("CH2");
      k.KeepTrigger();
      k.KeepCalibration("CH1");
    });
    // A failure here skips the test body but not TearDown, which still writes back whatever was
    // kept before the read stopped.
    ASSERT_EQ("", read) << "reading the settings the test changes";
    root = std::make_unique<ImpRTDSimulator>();
    ASSERT_EQ(0, root->Initialize(Resource(), false, false, Options()));
    std::int32_t count = 0;
    ASSERT_EQ(0, root->channels->get_Count(&count));
    // The tests address CH1 and CH2 by name.
    ASSERT_GE(count, 2);
  }

  void TearDown() override {
    root.reset();  // closes the test's session, whatever state it was left in
    // Null when HilTest::SetUp failed, because gtest runs TearDown even then.
    if (keeper) {
      for (const std::string& failure : keeper->Restore()) ADD_FAILURE() << "not put back: " << failure;
    }
    HilTest::TearDown();
  }

  LibRTDSimulatorChannel& Channel(const char* name) { return *root->channels->get_Item(name); }

  std::unique_ptr<CardKeeper> keeper;
  std::unique_ptr<ImpRTDSimulator> root;
};

TEST_F(DriverCapabilities, RampAndPresetSettingsComeBackFromTheCard) {
  LibRTDSimulatorChannel& ch = Channel("CH2");
  // The arguments are end resistance, ramp time and trigger output level, in the order the getters
  // below check them. All three values have exact binary forms, so they are compared without a
  // tolerance.
  ASSERT_EQ(0, ch.ramp->Configure(250.0, 0.5, 100.0));
  double value = 0;
  ASSERT_EQ(0, ch.ramp->get_EndResistance(&value));
  EXPECT_EQ(250.0, value);
  ASSERT_EQ(0, ch.ramp->get_RampTime(&value));
  EXPECT_EQ(0.5, value);
  ASSERT_EQ(0, ch.ramp->get_TriggerOutputLevel(&value));
  EXPECT_EQ(100.0, value);

  // These differ from the 100, 200, 300 that LivedIn gives the emulated CH2, so leftover points
  // cannot pass for the written ones. The vector comparison covers count and order too.
  const std::vector<double> points{10.0, 20.0, 30.0};
  ASSERT_EQ(0, ch.preset->PutPresetPoints(points));
  std::vector<double> back;
  ASSERT_EQ(0, ch.preset->GetPresetPoints(&back));
  EXPECT_EQ(points, back);
  ASSERT_EQ(0, ch.preset->put_Mode(1001));
  std::int32_t mode = 0;
  ASSERT_EQ(0, ch.preset->get_Mode(&mode));
  EXPECT_EQ(1001, mode);
}

TEST_F(DriverCapabilities, TriggerRoutingComesBackByName) {
  ASSERT_EQ(0, root->trigger->put_TriggerInput(1003));
  std::int32_t input = 0;
  ASSERT_EQ(0, root->trigger->get_TriggerInput(&input));
  EXPECT_EQ(1003, input);

  for (const std::string name : {"CH2", ""}) {
    ASSERT_EQ(0, root->trigger->put_TriggerOutputReferenceChannel(name));
    // Set afresh on each pass, so a getter that returns 0 without storing a name fails the
    // comparison instead of passing on an earlier result.
    std::string back = "unset";
    ASSERT_EQ(0, root->trigger->get_TriggerOutputReferenceChannel(&back));
    EXPECT_EQ(name, back);
  }
}

TEST_F(DriverCapabilities, CalibrationModeAndRawGainComeBackFromTheCard) {
  // The gain is written in calibration mode, so the mode goes on first. The test leaves it on; the
  // keeper restores the gain and then the mode.
  ASSERT_EQ(0, root->calibration->put_CalMode(true));
  bool on = false;
  ASSERT_EQ(0, root->calibration->get_CalMode(&on));
  EXPECT_TRUE(on);
  ASSERT_EQ(0, root->calibration->card->put_VoltageGain("CH1", 1001));
  std::int32_t gain = 0;
  ASSERT_EQ(0, root->calibration->card->get_VoltageGain("CH1", &gain));
  EXPECT_EQ(1001, gain);
  double constant = -1;
  // The constant depends on the card, so only the return code is checked.
  EXPECT_EQ(0, root->calibration->Read("CH1", 1000, &constant));
}

TEST_F(DriverCapabilities, CardAndMainframeAnswerTheirIdentityAndSelfTest) {
  std::string text;
  // These calls do not depend on each other, so EXPECT lets the later ones run after a failure.
  EXPECT_EQ(0, root->platform->get_SerialNumber(&text));
  EXPECT_EQ(0, root->identity->get_InstrumentFirmwareRevision(&text));
  std::int32_t result = -1;
  std::string message;
  EXPECT_EQ(0, root->utility->SelfTest(&result, &message));
  EXPECT_FALSE(message.empty());
}

}  // namespace
}  // namespace hil
