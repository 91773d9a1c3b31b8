// The keeper that leaves the card as a test found it: what a session changed and
// left behind, as a test stopped half way leaves it, is put back from what was read
// before, calibration mode included.
#include <memory>
#include <string>

#include "access/qorb_exception.h"
#include "instrument/imp_rtd_simulator.h"
#include "instrument/lib_rtd_simulator_calibration.h"
#include "instrument/lib_rtd_simulator_calibration_card.h"
#include "instrument/lib_rtd_simulator_channel.h"
#include "instrument/lib_rtd_simulator_channels.h"
#include "instrument/lib_rtd_simulator_trigger.h"
#include "tests/hil/card_keeper.h"
#include "tests/hil/hil_fixture.h"

namespace hil {
namespace {

class CardKeeperTest : public HilTest {};

TEST_F(CardKeeperTest, PutsBackWhatAnAbandonedSessionChanged) {
  CardKeeper keeper(Resource(), Options());
  ASSERT_EQ("", keeper.Read([](CardKeeper& k) {
    k.KeepMode();
    k.KeepChannel("CH1");
    k.KeepTrigger();
    k.KeepCalibration("CH1");
  }));

  // A session that changes settings and goes without putting anything back; the
  // gain is left changed with calibration mode off again, so writing it back needs
  // calibration mode for a while.
  try {
    auto abandoned = std::make_unique<ImpRTDSimulator>();
    abandoned->Initialize(Resource(), false, false, Options());
    LibRTDSimulatorChannel& ch1 = *abandoned->channels->get_Item("CH1");
    std::int32_t gain = 0;
    abandoned->calibration->card->get_VoltageGain("CH1", &gain);
    abandoned->calibration->put_CalMode(true);
    abandoned->calibration->card->put_VoltageGain("CH1", gain == 1000 ? 1001 : 1000);
    abandoned->calibration->put_CalMode(false);
    std::int32_t input = 0;
    abandoned->trigger->get_TriggerInput(&input);
    abandoned->trigger->put_TriggerInput(input == 1005 ? 1006 : 1005);
    double output = 0;
    ch1.get_Output(&output);
    ch1.put_Output(output == 321.0 ? 322.0 : 321.0);
    ch1.put_Enabled(true);
  } catch (const QORBException& failure) {
    FAIL() << DriverError(failure);
  }

  for (const std::string& failure : keeper.Restore()) ADD_FAILURE() << "not put back: " << failure;
  // Against the emulator the fixture's own check then finds the card as it was.
}

}  // namespace
}  // namespace hil
