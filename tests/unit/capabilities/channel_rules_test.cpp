// Channel names and point lists crossing between callers and the card: the reference
// channel, the backplane channel, the names the calibration operations take, and the
// limits of a preset point list.
#include <cstdint>
#include <string>
#include <vector>

#include "access/status_codes.h"
#include "tests/unit/capabilities/capability_fixture.h"

namespace capabilities {
namespace {

emu::BodyWriter B() { return emu::BodyWriter(); }

emu::Reply ChannelNumberReply(std::int32_t number) { return emu::Reply::Of(0, B().I32(number)); }

TEST_F(CardSession, ReferenceChannelNamesMapToNumbersBothWays) {
  EXPECT_EQ(kIviUnknownChannelName,
            StatusOf([&] { return root->trigger->put_TriggerOutputReferenceChannel("ch2"); }));
  EXPECT_TRUE(CardRequests().empty());

  struct Row {
    std::int32_t number;
    std::int32_t result;
    std::string name;  // handed back and cached
  };
  const Row rows[] = {
      {0, 0, ""},  // none, whatever text the caller passed in
      {3, 0, "CH3"},
      {9, kIviUnknownChannelName, "CH3"},  // beyond the list: output and cache unchanged
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.number);
    mainframe->Script(0x000B0122, ChannelNumberReply(row.number));
    std::string name = row.number == 9 ? "CH3" : "caller's text";
    EXPECT_EQ(row.result,
              StatusOf([&] { return root->trigger->get_TriggerOutputReferenceChannel(&name); }));
    EXPECT_EQ(row.name, name);
    EXPECT_EQ(row.name, Cache().trigger.TriggerOutputReferenceChannel);
  }
}

TEST_F(CardSession, BackplaneChannelHasNoNoneAndEndsAtTheEighthChannel) {
  struct Row {
    std::int32_t number;
    std::int32_t result;
    std::string name;
  };
  const Row rows[] = {{8, 0, "CH8"}, {0, kIviUnknownChannelName, ""}, {9, kIviUnknownChannelName, ""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.number);
    mainframe->Script(0x000B060B, ChannelNumberReply(row.number));
    std::string name = "old";
    EXPECT_EQ(row.result,
              StatusOf([&] { return CalCard().get_BackplaneConnectionChannel(&name); }));
    EXPECT_EQ(row.name, name);
  }
}

// Before the channel collection is filled no name can be looked up; the reference
// channel reports that as an unknown name, the other operations as a missing list.
TEST_F(CardSession, NamesCannotBeLookedUpBeforeTheChannelsExist) {
  ImpRTDSimulator fresh;
  ASSERT_EQ(0, fresh.Initialize(ResourceOf(*mainframe), false, false, "DriverSetup=slots=(3)"));
  mainframe->ClearRequests();
  std::int32_t data = 0;
  double value = 0;
  EXPECT_EQ(kIviUnknownChannelName,
            StatusOf([&] { return fresh.trigger->put_TriggerOutputReferenceChannel("CH1"); }));
  EXPECT_EQ(kRtdNoChannelReference,
            StatusOf([&] { return fresh.calibration->card->put_BackplaneConnectionChannel("CH1"); }));
  EXPECT_EQ(kRtdNoChannelReference,
            StatusOf([&] { return fresh.calibration->card->get_RawDac("CH1", &data); }));
  EXPECT_EQ(kRtdNoChannelReference,
            StatusOf([&] { return fresh.calibration->Read("CH1", 1000, &value); }));
  EXPECT_TRUE(CardRequests().empty());

  mainframe->Script(0x000B0122, ChannelNumberReply(3));
  std::string name;
  EXPECT_EQ(kRtdNoChannelReference,
            StatusOf([&] { return fresh.trigger->get_TriggerOutputReferenceChannel(&name); }));
}

TEST_F(CardSession, ConstantChecksRunInOrderBeforeAnythingIsSent) {
  struct Row {
    std::int32_t type;
    const char* channel;
    std::int32_t result;
  };
  const Row rows[] = {
      {1008, "CH9", kIviValueNotSupported},  // the refused type wins over a bad name
      {999, "CH9", kIviUnknownNameInSelector},
      {1011, "CH1", kIviUnknownNameInSelector},
      {1000, "CH9", kIviUnknownChannelName},
      {1009, "ch1", kIviUnknownChannelName},  // card-wide types still need a channel's name
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    double value = 7.0;
    EXPECT_EQ(row.result,
              StatusOf([&] { return root->calibration->Read(row.channel, row.type, &value); }));
    EXPECT_EQ(row.result,
              StatusOf([&] { return root->calibration->Write(row.channel, row.type, 1.0); }));
    EXPECT_EQ(7.0, value);
  }
  EXPECT_TRUE(CardRequests().empty());

  double value = 0;
  EXPECT_EQ(
      "Does not support this class-compliant feature:  (enumeration) value ProportionalGain passed "
      "as the value for parameter Type in method Read.",
      MessageOf([&] { return root->calibration->Read("CH1", 1008, &value); }));
  EXPECT_NE(std::string::npos,
            MessageOf([&] { return root->calibration->Write("CH1", 1008, 1.0); })
                .find("in method Write."));
}

TEST_F(CardSession, PresetPointListsHoldTwoToTenPoints) {
  struct Row {
    std::size_t count;
    std::int32_t result;
  };
  const Row rows[] = {{0, kRtdPresetCountOutOfRange},
                      {1, kRtdPresetCountOutOfRange},
                      {2, 0},
                      {10, 0},
                      {11, kRtdPresetCountOutOfRange}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.count);
    mainframe->ClearRequests();
    const std::vector<double> points(row.count, 12.5);
    EXPECT_EQ(row.result, StatusOf([&] { return Preset("CH3").PutPresetPoints(points); }));
    EXPECT_EQ(row.result == 0 ? 1u : 0u, CardRequests().size());
  }
}

// Whatever goes wrong, the list comes back empty with the one out-of-range code.
TEST_F(CardSession, PresetPointsThatDoNotComeBackWholeLeaveAnEmptyList) {
  const emu::Reply replies[] = {
      emu::Reply::Of(0, B().DoubleArray({1.0})),
      emu::Reply::Of(0, B().DoubleArray(std::vector<double>(11, 1.0))),
      emu::Reply::Status(static_cast<std::int32_t>(0x800B8002)),
      emu::Reply::WithoutArguments(),
  };
  for (const emu::Reply& reply : replies) {
    mainframe->Script(0x000B011C, reply);
    std::vector<double> points{9.0, 9.0};
    EXPECT_EQ(kRtdPresetCountOutOfRange,
              StatusOf([&] { return Preset("CH1").GetPresetPoints(&points); }));
    EXPECT_TRUE(points.empty());
  }
}

// A text from the card is taken up to its count even when it brings no zero byte.
TEST_F(CardSession, ReceivedTextsStopAtTheirCountOrTheirFirstZeroByte) {
  mainframe->Script(emu::kOpModuleSerial,
                    emu::Reply::Of(0, B().Text("SN-1").Text("rest")));
  std::string serial = "old";
  EXPECT_EQ(0, root->platform->get_SerialNumber(&serial));
  EXPECT_EQ("SN-1", serial);

  mainframe->Script(0x000B0604, emu::Reply::Of(0, B().I32(6).Raw("ab\0cd\0", 6)));
  std::string file;
  EXPECT_EQ(0, root->calibration->ReadFile(0, &file));
  EXPECT_EQ("ab", file);
}

}  // namespace
}  // namespace capabilities
