// RTD card behaviours that span several operations: runs and triggers,
// injected hardware conditions, calibration sets, reset, and the operation
// table's own consistency.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/emulator/emu_body.h"
#include "tests/emulator/emu_reply.h"
#include "tests/emulator/rtd_card_args.h"
#include "tests/emulator/rtd_card_model.h"
#include "tests/emulator/rtd_card_ops.h"

namespace emu {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Starts an empty request body; the chained calls append fields in the order the operation reads
// them, and Take() hands over the bytes.
BodyWriter B() { return BodyWriter(); }

// Sends one operation and returns its status; `values` reads what follows it.
std::int32_t Call(RtdCardModel& card, std::uint32_t op, const Bytes& body = {},
                  Bytes* values = nullptr) {
  Reply r = card.Handle(op, body);
  BodyReader reader(r.payload);
  std::int32_t status = reader.I32();
  // The status fills the first four bytes of every reply, so the values start at offset 4.
  if (values) values->assign(r.payload.begin() + 4, r.payload.end());
  return status;
}

// The EXPECT inside reports a failed call but does not stop the test, and the value is still read
// afterwards.
double MeasuredResistance(RtdCardModel& card, std::int32_t ch) {
  Bytes v;
  EXPECT_EQ(0, Call(card, 0x000B010F, B().I32(ch).Take(), &v));
  return BodyReader(v).Double();
}

bool OverCurrentFlag(RtdCardModel& card, std::int32_t ch) {
  Bytes v;
  EXPECT_EQ(0, Call(card, 0x000B0104, B().I32(ch).Take(), &v));
  return BodyReader(v).Flag();
}

std::int32_t Enable(RtdCardModel& card, std::int32_t ch) {
  return Call(card, 0x000B0102, B().I32(ch).Flag(true).Take());
}

TEST(RtdCardRun, PresetRunStepsThroughItsPointsOnSoftwareTriggers) {
  struct Row {
    std::int32_t presetMode;
    std::vector<double> expected;  // measured before the first trigger, then after each
  };
  const Row rows[] = {
      {1000, {10.0, 20.0, 30.0, 10.0}},  // cyclic: starts again
      {1001, {10.0, 20.0, 30.0, 30.0}},  // end: stays on the last point
  };
  for (const Row& row : rows) {
    // A new card for each row keeps the state of the cyclic run out of the second one.
    RtdCardModel card;
    ASSERT_EQ(0, Call(card, 0x000B010D, B().I32(1004).Take()));
    ASSERT_EQ(0, Call(card, 0x000B011B, B().I32(2).DoubleArray({10.0, 20.0, 30.0}).Take()));
    ASSERT_EQ(0, Call(card, 0x000B0119, B().I32(2).I32(row.presetMode).Take()));
    ASSERT_EQ(0, Enable(card, 2));
    EXPECT_EQ(0.0, MeasuredResistance(card, 2)) << "nothing runs before Initiate";
    ASSERT_EQ(0, Call(card, 0x000B0113));
    for (std::size_t i = 0; i < row.expected.size(); ++i) {
      // The first measurement comes before any trigger, so initiating already puts out the first
      // point. Four expected values therefore take three triggers, and the third one shows the
      // difference: back to 10 in cyclic mode, still 30 in the other.
      if (i > 0) ASSERT_EQ(0, Call(card, 0x000B0123));
      EXPECT_EQ(row.expected[i], MeasuredResistance(card, 2)) << "preset mode " << row.presetMode << " step " << i;
    }
    EXPECT_EQ(0.0, MeasuredResistance(card, 1)) << "a disabled channel does not run";
    EXPECT_EQ(0, Call(card, 0x000B0114));
    EXPECT_EQ(0.0, MeasuredResistance(card, 2));
  }
}

TEST(RtdCardRun, RampGoesFromOutputToEndResistanceAndTemperaturePresetUsesTheSensorCurve) {
  RtdCardModel card;
  ASSERT_EQ(0, Call(card, 0x000B0100, B().I32(1).Double(100.0).Take()));
  ASSERT_EQ(0, Call(card, 0x000B0111, B().I32(1).Double(200.0).Take()));
  ASSERT_EQ(0, Enable(card, 1));
  ASSERT_EQ(0, Call(card, 0x000B010D, B().I32(1003).Take()));
  ASSERT_EQ(0, Call(card, 0x000B0113));
  EXPECT_EQ(100.0, MeasuredResistance(card, 1));
  // One trigger takes the model from 100 straight to 200 ohms; it gives no values in between.
  ASSERT_EQ(0, Call(card, 0x000B0123));
  EXPECT_EQ(200.0, MeasuredResistance(card, 1));
  ASSERT_EQ(0, Call(card, 0x000B0114));

  // PT100_385 at 0 degrees C is 100 ohms, at 100 degrees C 138.5055 ohms;
  // 373.15 K is the same temperature.
  ASSERT_EQ(0, Call(card, 0x000B0107, B().I32(1).I32(1001).Take()));
  // Temperatures are passed in kelvin, so the first point, 273.15, is 0 degrees C.
  ASSERT_EQ(0, Call(card, 0x000B011B, B().I32(1).DoubleArray({273.15, 373.15}).Take()));
  ASSERT_EQ(0, Call(card, 0x000B010D, B().I32(1006).Take()));
  ASSERT_EQ(0, Call(card, 0x000B0113));
  EXPECT_NEAR(100.0, MeasuredResistance(card, 1), 1e-9);
  ASSERT_EQ(0, Call(card, 0x000B0123));
  // The standard curve gives 100 * (1 + 0.0039083 * 100 - 0.0000005775 * 100 * 100) = 138.5055. At
  // 0 degrees both terms vanish, which is why the check above can be so much tighter.
  EXPECT_NEAR(138.5055, MeasuredResistance(card, 1), 1e-3);
}

TEST(RtdCardConditions, OverCurrentDisablesLatchesAndBlocksEnableUntilReset) {
  RtdCardModel card;
  ASSERT_EQ(0, Enable(card, 3));
  // Injects the condition from outside, as no operation of the card causes it. The condition and
  // the latch it sets are separate, and the steps below change one at a time.
  card.SetOverCurrent(3, true);
  EXPECT_FALSE(card.Channel(3).enabled);
  EXPECT_TRUE(OverCurrentFlag(card, 3));
  EXPECT_FALSE(OverCurrentFlag(card, 4));
  EXPECT_EQ(rtd::kErrEnableBlocked, Enable(card, 3));

  // The reset succeeds even though it cannot clear the latch yet, so its status alone does not
  // tell whether the channel can be enabled.
  ASSERT_EQ(0, Call(card, 0x000B0106, B().I32(3).Take()));
  EXPECT_TRUE(OverCurrentFlag(card, 3)) << "the latch stays while the current is out of range";

  card.SetOverCurrent(3, false);
  EXPECT_TRUE(OverCurrentFlag(card, 3)) << "latched after the current came back";
  EXPECT_EQ(rtd::kErrEnableBlocked, Enable(card, 3));
  // With the condition gone, the same call now clears the latch and the channel can be enabled
  // again.
  ASSERT_EQ(0, Call(card, 0x000B0106, B().I32(3).Take()));
  EXPECT_FALSE(OverCurrentFlag(card, 3));
  EXPECT_EQ(0, Enable(card, 3));
  EXPECT_EQ(0, Call(card, 0x000B0102, B().I32(3).Flag(false).Take()));
}

TEST(RtdCardConditions, BackplaneFailsafeDisablesEveryChannelUntilTheCardIsReset) {
  RtdCardModel card;
  ASSERT_EQ(0, Enable(card, 1));
  ASSERT_EQ(0, Enable(card, 8));
  card.SetBackplaneFailsafe(true);
  Bytes v;
  ASSERT_EQ(0, Call(card, 0x000B0020, {}, &v));
  // A true flag travels as the single byte 0xFF, not as 1.
  EXPECT_EQ(Bytes{0xFF}, v);
  EXPECT_FALSE(card.Channel(1).enabled);
  EXPECT_FALSE(card.Channel(8).enabled);
  // Channel 2 was not enabled before, so the block covers the whole card and not just the channels
  // that were switched off.
  EXPECT_EQ(rtd::kErrEnableBlocked, Enable(card, 2));

  // The reset clears the failsafe state itself; unlike the over-current case, the test need not
  // withdraw the condition first.
  ASSERT_EQ(0, Call(card, kOpModuleReset));
  EXPECT_FALSE(card.State().backplaneFailsafe);
  EXPECT_EQ(0, Enable(card, 2));
}

TEST(RtdCardCalibration, SavedSetComesBackOnLoadAndTravelsAsText) {
  RtdCardModel card;
  ASSERT_EQ(0, Call(card, 0x000B0600, B().Flag(true).Take()));
  auto write = [&](std::int32_t ch, std::int32_t type, double value) {
    return Call(card, 0x000B0606, B().I32(ch).I32(type).Double(value).Take());
  };
  ASSERT_EQ(0, write(2, 1003, 0.125));
  ASSERT_EQ(0, Call(card, 0x000B0603, B().I32(1).I32(0).Take()));
  // Changes the constant in use after saving. Without this step the check for 0.125 would pass
  // even if loading did nothing.
  ASSERT_EQ(0, write(2, 1003, 9.0));
  ASSERT_EQ(0, Call(card, 0x000B0602, B().I32(1).Take()));
  // Constant types count from 1000, so type 1003 is index 3.
  EXPECT_EQ(0.125, card.Channel(2).constants[3]);

  Bytes v;
  ASSERT_EQ(0, Call(card, 0x000B0604, B().I32(1).Take(), &v));
  BodyReader reader(v);
  std::string text = reader.Text();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ('\0', text.back()) << "the text travels with its zero byte";
  // Removed so that the text can be searched and compared as a plain string; the upload below adds
  // the zero byte again.
  text.pop_back();
  EXPECT_NE(std::string::npos, text.find("CH2.CurrentADCOffset10X=0.125\n"));

  // The same text written to another set loads the same constants.
  ASSERT_EQ(0, write(2, 1003, 7.0));
  // The length goes before the bytes and counts the closing zero, which c_str() supplies. The live
  // constant is 7.0 at this point, so getting 0.125 back proves that set 2 was loaded.
  ASSERT_EQ(0, Call(card, 0x000B0605,
                    B().I32(2).I32(0).I32(static_cast<std::int32_t>(text.size() + 1))
                        .Raw(text.c_str(), text.size() + 1).Take()));
  ASSERT_EQ(0, Call(card, 0x000B0602, B().I32(2).Take()));
  EXPECT_EQ(0.125, card.Channel(2).constants[3]);
  // The card stores the text without the zero byte.
  EXPECT_EQ(text, card.State().calibrationFiles.at(2));
}

TEST(RtdCardCalibration, PasswordIsASettingOfTheCard) {
  RtdCardSettings settings;
  settings.calibrationPassword = 77;
  RtdCardModel card(settings);
  ASSERT_EQ(0, Call(card, 0x000B0600, B().Flag(true).Take()));
  // 4251 is the password a card with default settings accepts for set 0, so its refusal shows that
  // the setting replaces it.
  EXPECT_EQ(rtd::kErrPassword, Call(card, 0x000B0603, B().I32(0).I32(4251).Take()));
  EXPECT_EQ(0, Call(card, 0x000B0603, B().I32(0).I32(77).Take()));
}

TEST(RtdCardReset, ModuleResetRestoresPowerOnSettingsButKeepsStoredSetsAndMeasurements) {
  RtdCardModel card;
  ASSERT_EQ(0, Call(card, 0x000B0600, B().Flag(true).Take()));
  ASSERT_EQ(0, Call(card, 0x000B0606, B().I32(1).I32(1000).Double(1.5).Take()));
  ASSERT_EQ(0, Call(card, 0x000B0603, B().I32(0).I32(4251).Take()));
  // 1.5 has been saved in set 0, while 3.0 is only in use. After the reset 1.5 must be back, which
  // tells a reload of the set from constants that were simply left alone.
  ASSERT_EQ(0, Call(card, 0x000B0606, B().I32(1).I32(1000).Double(3.0).Take()));
  ASSERT_EQ(0, Call(card, 0x000B0100, B().I32(1).Double(10.0).Take()));
  ASSERT_EQ(0, Call(card, 0x000B010D, B().I32(1002).Take()));
  // Writes to the state directly to stand for something measured, which a reset has to leave as it
  // is. Channel 1 is index 0 in the state, whereas Channel() and the operations count from 1.
  card.Modify([](RtdCard& c) { c.state.channels[0].measuredCurrent = 1.25; });

  ASSERT_EQ(0, Call(card, kOpModuleReset));
  RtdCardState s = card.State();
  EXPECT_EQ(1000, s.mode);
  EXPECT_FALSE(s.calMode);
  EXPECT_EQ(99999.0, s.channels[0].output);
  EXPECT_EQ(1.25, s.channels[0].measuredCurrent);
  EXPECT_EQ(1.5, s.channels[0].constants[0]) << "set 0 is put into use";
}

TEST(RtdCardSettingsTest, ChannelCountIsConfigurable) {
  RtdCardSettings settings;
  settings.channelCount = 4;
  RtdCardModel card(settings);
  Bytes v;
  ASSERT_EQ(0, Call(card, 0x000B0001, {}, &v));
  EXPECT_EQ(4, BodyReader(v).I32());
  EXPECT_EQ(0, Enable(card, 4));
  EXPECT_EQ(rtd::kErrChannel, Enable(card, 5));
  // Direct access throws for a channel that does not exist, while the operation above answers with
  // an error status.
  EXPECT_THROW(card.Channel(5), std::out_of_range);
}

// A usable format reads an all-zero body of some length (arrays count 0).
bool Decodable(const std::string& format) {
  // Also the largest body tried: a format that needs more than 32 bytes would be reported as
  // unusable, so raise this if such an operation is added.
  const Bytes zeros(32, 0);
  for (std::size_t n = 0; n <= zeros.size(); ++n) {
    RtdCardArgs args;
    BodyReader body(zeros.data(), n);
    if (args.Decode(format, body)) return true;
  }
  return false;
}

// Every row must be reachable (one row per code) and its formats usable by
// the codec, or the model would answer a bad-arguments status for a good request.
TEST(RtdCardTableShape, RowsAreUniqueAndTheirFormatsDecode) {
  std::set<std::uint32_t> seen;
  for (const RtdCardOp& op : RtdCardOperations()) {
    SCOPED_TRACE(op.name);
    // insert() reports false for a code already seen, which marks the second row of a pair.
    EXPECT_TRUE(seen.insert(op.opcode).second);
    EXPECT_EQ(0x000B0000u, op.opcode & 0xFFFF0000u);
    // Every reply format must open with the status field, because Call reads the status before
    // anything else.
    EXPECT_EQ(0, std::string(op.reply).compare(0, 2, "%4"));
    EXPECT_TRUE(Decodable(op.request));
    EXPECT_TRUE(Decodable(op.reply));
  }
}

}  // namespace
}  // namespace emu
