// With Simulate on nothing reaches a card: setters cache, getters give the cached flag
// or real, integers give 0, and the texts and lists that only a card could supply give
// their fixed answers.
#include <cstdint>
#include <string>
#include <vector>

#include "access/status_codes.h"
#include "instrument/lib_inherent_capability_driver_operation.h"
#include "instrument/lib_inherent_capability_identity.h"
#include "instrument/lib_inherent_capability_utility.h"
#include "tests/unit/capabilities/capability_fixture.h"

namespace capabilities {
namespace {

// The tests call the simulated session's objects through the root and compare the status, the
// value handed back and, where it matters, the cached record. Several outputs are seeded with a
// value other than the expected one, so a getter that writes nothing can be told from one that
// writes its fixed answer. What comes back depends on the kind of value: reals and flags survive a
// put and a get, integers and channel names do not. Argument checks still apply although no
// exchange follows.
TEST_F(SimulatedSession, TextsOnlyACardCouldSupplyGiveFixedAnswers) {
  struct Row {
    std::function<std::int32_t(std::string*)> get;
    const char* expected;
  };
  const Row rows[] = {
      {[&](std::string* v) { return root->platform->get_SerialNumber(v); },
       "Not available in Simulation Mode"},
      {[&](std::string* v) { return root->identity->get_InstrumentFirmwareRevision(v); },
       "Not available while simulating"},
      {[&](std::string* v) { return root->trigger->get_TriggerOutputReferenceChannel(v); }, "CH0"},
      {[&](std::string* v) { return CalCard().get_BackplaneConnectionChannel(v); }, "CH0"},
      {[&](std::string* v) { return root->calibration->ReadFile(2, v); }, ""},
  };
  for (const Row& row : rows) {
    // Seeded anew for each row, so a getter that succeeds without writing would leave "old" behind
    // and fail.
    std::string value = "old";
    EXPECT_EQ(0, row.get(&value));
    EXPECT_EQ(row.expected, value);
  }
}

// Walks through the kinds in turn: channel name, reals, integers, flags. Only reals and flags make
// the round trip, so a test for a new property has to know its kind first.
TEST_F(SimulatedSession, SettersCacheAndGettersAnswerByKind) {
  // A reference channel must still name a channel; the read-back is fixed all the same.
  EXPECT_EQ(0, root->trigger->put_TriggerOutputReferenceChannel("CH2"));
  // CH12 fails the name check with simulation on: simulation skips the exchange, not the
  // validation.
  EXPECT_EQ(kIviUnknownChannelName,
            StatusOf([&] { return root->trigger->put_TriggerOutputReferenceChannel("CH12"); }));
  std::string name;
  root->trigger->get_TriggerOutputReferenceChannel(&name);
  // Looks at the cache and not at the returned name: after the getter it holds CH0, no longer the
  // CH2 put above.
  EXPECT_EQ("CH0", Cache().trigger.TriggerOutputReferenceChannel);

  LibRTDSimulatorChannel& ch = Channel("CH2");
  double real = 0;
  ASSERT_EQ(0, ch.ramp->put_RampTime(0.5));
  ASSERT_EQ(0, ch.ramp->get_RampTime(&real));
  EXPECT_EQ(0.5, real);
  // This level was never set here, so the default comes back; putting the ramp time changed its
  // own field only.
  ASSERT_EQ(0, ch.ramp->get_TriggerOutputLevel(&real));
  EXPECT_EQ(5000.0, real);
  ASSERT_EQ(0, ch.ramp->Configure(10.0, 1.0, 20.0));
  EXPECT_EQ(10.0, Cache().channelRecords[1].ramp.EndResistance);

  std::int32_t number = -1;
  // The 1001 put here is not what comes back: the getter answers 0, and afterwards the cached mode
  // is 0 as well.
  ASSERT_EQ(0, ch.preset->put_Mode(1001));
  ASSERT_EQ(0, ch.preset->get_Mode(&number));
  EXPECT_EQ(0, number);
  EXPECT_EQ(0, Cache().channelRecords[1].preset.Mode);
  ASSERT_EQ(0, root->trigger->put_TriggerInput(1003));
  ASSERT_EQ(0, root->trigger->get_TriggerInput(&number));
  EXPECT_EQ(0, number);

  bool flag = false;
  // Flags are read back from the cache, unlike the integers above.
  ASSERT_EQ(0, root->calibration->put_CalMode(true));
  ASSERT_EQ(0, root->calibration->get_CalMode(&flag));
  EXPECT_TRUE(flag);
  ASSERT_EQ(0, CalCard().put_BackplaneConnectionEnabled(true));
  ASSERT_EQ(0, CalCard().get_BackplaneConnectionEnabled(&flag));
  EXPECT_TRUE(flag);
}

// A status of 0 does not prove that a value was written: the calibration constant stays 3.5 and
// the raw voltage stays 77, while the gain is set to 0.
TEST_F(SimulatedSession, RawReadsLeaveTheCallersValueAndPresetPointsFail) {
  double constant = 3.5;
  EXPECT_EQ(0, root->calibration->Read("CH1", 1000, &constant));
  EXPECT_EQ(3.5, constant);
  std::int32_t raw = 77;
  EXPECT_EQ(0, CalCard().get_RawVoltage("CH1", &raw));
  EXPECT_EQ(77, raw);
  std::int32_t gain = 77;
  EXPECT_EQ(0, CalCard().get_VoltageGain("CH1", &gain));
  EXPECT_EQ(0, gain);

  // Two points to start with show that the list is emptied even though the call fails. Writing the
  // same number of points succeeds, so the failure belongs to the read.
  std::vector<double> points{1.0, 2.0};
  EXPECT_EQ(kRtdPresetCountOutOfRange,
            StatusOf([&] { return Channel("CH1").preset->GetPresetPoints(&points); }));
  EXPECT_TRUE(points.empty());
  EXPECT_EQ(0, Channel("CH1").preset->PutPresetPoints({1.0, 2.0}));
}

TEST_F(SimulatedSession, UtilityAnswersWithoutACardAndSimulationCannotBeLeft) {
  std::int32_t result = -1;
  std::string message;
  EXPECT_EQ(0, root->utility->SelfTest(&result, &message));
  EXPECT_EQ(0, result);
  EXPECT_EQ("Success.", message);
  EXPECT_EQ(0, root->utility->Reset());
  EXPECT_EQ(0, root->utility->ErrorQuery(&result, &message));
  EXPECT_EQ(0, result);
  EXPECT_EQ("Success.", message);

  // Switching simulation off is refused with a status of its own, while switching it on again when
  // it is already on is accepted.
  EXPECT_EQ(kIviCannotChangeSimulation,
            StatusOf([&] { return root->driverOperation->put_Simulate(false); }));
  EXPECT_EQ(0, root->driverOperation->put_Simulate(true));
  // Moved away from its default so that the restore by ResetWithDefaults can be seen. Simulation
  // itself stays on through that reset.
  ASSERT_EQ(0, root->driverOperation->put_RangeCheck(false));
  EXPECT_EQ(0, root->utility->ResetWithDefaults());
  bool flag = false;
  root->driverOperation->get_RangeCheck(&flag);
  EXPECT_TRUE(flag);
  root->driverOperation->get_Simulate(&flag);
  EXPECT_TRUE(flag);
}

}  // namespace
}  // namespace capabilities
