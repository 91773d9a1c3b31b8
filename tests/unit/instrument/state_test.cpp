// The settings cache on its own: defaults, channel records and channel-name lookups.
#include <gtest/gtest.h>

#include <type_traits>

#include "access/library_session.h"
#include "access/status_codes.h"
#include "instrument/imp_rtd_simulator_channels.h"
#include "instrument/imp_rtd_simulator_state.h"

namespace {

// CheckConnected answers with a status code, not a flag: kIviNotInitialized until
// SetConnected(true), then 0. The channel count is already 8 in a new cache while the record list
// is still empty, so the two agree only after CreateChannelRecords has run.
TEST(StateTest, NewCacheIsDisconnectedWithDefaults) {
  ImpRTDSimulatorState state;
  EXPECT_EQ(state.CheckConnected(), kIviNotInitialized);
  EXPECT_EQ(state.GetModuleType(), 10);
  EXPECT_FALSE(state.AllowDefaultSlot());
  EXPECT_EQ(state.channelCount, 8);
  EXPECT_TRUE(state.channelRecords.empty());
  EXPECT_EQ(state.Mode, 1000);
  EXPECT_EQ(state.manufacturer, "Norvane Instruments Corporation");
  EXPECT_EQ(state.model, "qm3300-4251");
  state.SetConnected(true);
  EXPECT_EQ(state.CheckConnected(), 0);
}

TEST(StateTest, ChannelRecordsStartAtTheirDefaults) {
  ImpRTDSimulatorState state;
  // Zero and negative counts are accepted without an error and add no record.
  state.CreateChannelRecords(0);
  state.CreateChannelRecords(-3);
  EXPECT_TRUE(state.channelRecords.empty());
  state.CreateChannelRecords(8);
  ASSERT_EQ(state.channelRecords.size(), 8u);
  // The last record is checked because it shows that the defaults reach the whole list, not just
  // its first entry.
  const RTDSimulatorChannel& r = state.channelRecords[7];
  EXPECT_FALSE(r.Enabled);
  EXPECT_EQ(r.Output, 99999.0);
  EXPECT_EQ(r.EUConversion, 1000);
  EXPECT_EQ(r.RTDType, 1000);
  EXPECT_EQ(r.ramp.EndResistance, 4.0);
  EXPECT_EQ(r.ramp.RampTime, 0.001);
  EXPECT_EQ(r.ramp.TriggerOutputLevel, 5000.0);
  EXPECT_EQ(r.preset.Mode, 1000);
  // ChannelRecord takes a channel number counted from 1, so number 8 gives index 7. Both 0 and 9
  // lie outside 1 to 8 and give a null pointer, which callers have to check.
  EXPECT_EQ(state.ChannelRecord(8), &state.channelRecords[7]);
  EXPECT_EQ(state.ChannelRecord(0), nullptr);
  EXPECT_EQ(state.ChannelRecord(9), nullptr);
}

// A record may be deleted through a pointer to its own type by code that holds a
// derived one, and is copied whole when the list of channel records grows.
TEST(StateTest, RecordsHaveVirtualDestructorsAndCopyWhole) {
  EXPECT_TRUE(std::has_virtual_destructor_v<RTDSimulatorRamp>);
  EXPECT_TRUE(std::has_virtual_destructor_v<RTDSimulatorPreset>);
  EXPECT_TRUE(std::has_virtual_destructor_v<RTDSimulatorChannel>);
  EXPECT_TRUE(std::has_virtual_destructor_v<RTDSimulatorTrigger>);
  EXPECT_TRUE(std::has_virtual_destructor_v<RTDSimulatorCalibration>);

  ImpRTDSimulatorState state;
  state.CreateChannelRecords(1);
  // One value is changed in each nested record and one in the channel itself, so a copy that drops
  // any of the three parts shows up after the list grows.
  state.channelRecords[0].ramp.RampTime = 2.5;
  state.channelRecords[0].preset.Mode = 1001;
  state.channelRecords[0].Output = 12.5;
  state.CreateChannelRecords(100);  // grows the list: every record moves
  EXPECT_EQ(state.channelRecords[0].ramp.RampTime, 2.5);
  EXPECT_EQ(state.channelRecords[0].preset.Mode, 1001);
  EXPECT_EQ(state.channelRecords[0].Output, 12.5);
  // This record holds a string, so assignment has to carry over more than plain numbers.
  RTDSimulatorTrigger trigger;
  trigger.TriggerOutputReferenceChannel = "CH7";
  RTDSimulatorTrigger copy;
  copy = trigger;
  EXPECT_EQ(copy.TriggerOutputReferenceChannel, "CH7");
}

// The lookups tell two failures apart: kRtdNoChannelReference while no names have been filled in,
// and kIviUnknownChannelName when the names are there but none matches.
TEST(StateTest, ChannelNameLookups) {
  LibrarySession session;
  ImpRTDSimulatorState state;
  std::int32_t number = 0;
  std::string name;
  EXPECT_EQ(state.FindChannelNumber("CH1", &number), kRtdNoChannelReference);
  // Constructing the channels object does not fill the names. The lookups start to work only after
  // CreateChannels.
  ImpRTDSimulatorChannels channels(session, state);
  EXPECT_EQ(state.FindChannelNumber("CH1", &number), kRtdNoChannelReference);  // not filled yet
  channels.CreateChannels();
  EXPECT_EQ(state.FindChannelNumber("CH5", &number), 0);
  EXPECT_EQ(number, 5);
  // Names are matched with their case, so "ch1" does not find "CH1".
  EXPECT_EQ(state.FindChannelNumber("ch1", &number), kIviUnknownChannelName);
  EXPECT_EQ(state.FindChannelName(8, &name), 0);
  EXPECT_EQ(name, "CH8");
  EXPECT_EQ(state.FindChannelName(9, &name), kIviUnknownChannelName);
}

}  // namespace
