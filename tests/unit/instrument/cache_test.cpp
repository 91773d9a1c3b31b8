// The settings cache is written only when the card accepted a value, and read back
// only where a reply brings none.
#include <cstdint>
#include <vector>

#include "access/slot_connection_manager.h"
#include "access/stack_errors.h"
#include "access/status_codes.h"
#include "tests/emulator/emu_body.h"
#include "tests/unit/exchange_waits.h"
#include "tests/unit/instrument/instrument_fixture.h"

namespace instrument_test {
namespace {

constexpr std::int32_t kCardRefusal = static_cast<std::int32_t>(0x800B800E);
constexpr std::int32_t kCardWarning = 0x000B8005;
constexpr std::uint32_t kOpPutOutput = 0x000B0100;
constexpr std::uint32_t kOpGetMode = 0x000B010E;

class CacheTest : public InstrumentTest {
 protected:
  void SetUp() override {
    StartMainframe();
    InitializeOnCard();
  }
};

TEST_F(CacheTest, SettersCacheWhatTheCardTookAndKeepTheOldValueWhenItRefuses) {
  Channel("CH2").put_Output(120.0);
  EXPECT_EQ(Record(2).Output, 120.0);
  EXPECT_EQ(card->Channel(2).output, 120.0);

  mainframe->Script(0x000B0100, emu::Reply::Status(kCardRefusal));
  EXPECT_EQ(CodeOf([&] { Channel("CH2").put_Output(300.0); }), kCardRefusal);
  EXPECT_EQ(Record(2).Output, 120.0);

  mainframe->Script(0x000B010D, emu::Reply::Status(kCardRefusal));
  EXPECT_EQ(CodeOf([&] { root->put_Mode(1002); }), kCardRefusal);
  EXPECT_EQ(Cache().Mode, 1000);
}

TEST_F(CacheTest, GettersCacheTheCardsValue) {
  card->Modify([](emu::RtdCard& c) { c.state.channels[3].measuredCurrent = 1.25; });
  double current = 0.0;
  Channel("CH4").get_MeasuredCurrent(&current);
  EXPECT_EQ(current, 1.25);
  EXPECT_EQ(Record(4).MeasuredCurrent, 1.25);

  Channel("CH4").put_RTDType(1004);
  Record(4).RTDType = 1000;  // stale, as after another client changed the card
  std::int32_t type = 0;
  Channel("CH4").get_RTDType(&type);
  EXPECT_EQ(type, 1004);
  EXPECT_EQ(Record(4).RTDType, 1004);
}

// Without an argument frame a flag or real reads as the cached value, an integer as 0.
TEST_F(CacheTest, ReplyWithoutValuesYieldsThePresets) {
  Record(5).Output = 42.0;
  Record(5).Enabled = true;
  Record(5).EUConversion = 1002;
  mainframe->Script(0x000B0101, emu::Reply::WithoutArguments());
  mainframe->Script(0x000B0103, emu::Reply::WithoutArguments());
  mainframe->Script(0x000B0108, emu::Reply::WithoutArguments());
  double output = 0.0;
  bool enabled = false;
  std::int32_t unit = -1;
  EXPECT_EQ(Channel("CH5").get_Output(&output), 0);
  EXPECT_EQ(Channel("CH5").get_Enabled(&enabled), 0);
  EXPECT_EQ(Channel("CH5").get_EUConversion(&unit), 0);
  EXPECT_EQ(output, 42.0);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(unit, 0);
  EXPECT_EQ(Record(5).EUConversion, 0);
}

TEST_F(CacheTest, WarningIsReturnedAndCachedNotThrown) {
  mainframe->Script(0x000B010D, emu::Reply::Status(kCardWarning));
  EXPECT_EQ(root->put_Mode(1002), kCardWarning);
  EXPECT_EQ(Cache().Mode, 1002);
  EXPECT_EQ(card->State().mode, 1000);  // the scripted answer stood in for the card
}

// The reply's argument frame is read by the format: extra bytes are dropped, and a value
// the frame is too short for stays at its preset, the cached value.
TEST_F(CacheTest, ArgumentFramesOfAnotherLengthReadByTheFormat) {
  mainframe->Script(0x000B010D, emu::Reply::Of(0, emu::BodyWriter().I32(7)));
  EXPECT_EQ(root->put_Mode(1003), 0);
  EXPECT_EQ(Cache().Mode, 1003);

  mainframe->Script(0x000B0101, emu::Reply::RawPayload(emu::BodyWriter().I32(0).U8(1).Take()));
  double output = 0.0;
  EXPECT_EQ(Channel("CH1").get_Output(&output), 0);
  EXPECT_EQ(output, 99999.0);

  // A frame too short for its status leaves the flag after it unread as well, although
  // the leftover bytes could fill it: the cached flag stays.
  mainframe->Script(0x000B0103, emu::Reply::RawPayload({0xAB, 0xCD, 0xEF}));
  bool enabled = true;
  EXPECT_EQ(Channel("CH1").get_Enabled(&enabled), 0);
  EXPECT_FALSE(enabled);
  EXPECT_FALSE(Record(1).Enabled);

  // The next exchange starts at the next frame.
  std::int32_t mode = 0;
  root->get_Mode(&mode);
  EXPECT_EQ(mode, 1000);  // the card itself never saw the scripted put_Mode
}

TEST_F(CacheTest, TransportFailureLeavesTheCache) {
  Channel("CH3").put_Output(50.0);
  emu::FaultRule wrongTag;
  wrongTag.fault = emu::Fault::kWrongTag;
  wrongTag.opcode = 0x000B0100;
  mainframe->AddFault(wrongTag);
  EXPECT_EQ(CodeOf([&] { Channel("CH3").put_Output(60.0); }), StackErrBadResponse);
  EXPECT_EQ(Record(3).Output, 50.0);
}

// A reply the card never sent costs only its own operation: the operations after it,
// of another code or of the same one, get their own replies.
TEST_F(CacheTest, LostReplyCostsOnlyItsOwnOperation) {
  LibRTDSimulatorChannel& channel = Channel("CH3");
  emu::FaultRule lost;
  lost.fault = emu::Fault::kNeverAnswer;
  lost.opcode = kOpPutOutput;
  mainframe->AddFault(lost);
  {
    exchange_waits::ShortWait onlyTheLostReply(*root->Session().slotManager);
    EXPECT_EQ(CodeOf([&] { channel.put_Output(60.0); }), StackErrTimeout);
  }
  EXPECT_EQ(Record(3).Output, 99999.0);

  std::int32_t mode = -1;
  EXPECT_EQ(root->get_Mode(&mode), 0);
  EXPECT_EQ(mode, 1000);
  // The emulator records each request before it answers it, and a connection's
  // requests in the order they came: now that the next operation got its answer, a
  // second try of the lost one would be on record before it.
  std::vector<std::uint32_t> sent;
  for (const emu::RecordedRequest& r : CardRequests()) sent.push_back(r.opcode);
  EXPECT_EQ(sent, (std::vector<std::uint32_t>{kOpPutOutput, kOpGetMode}));
  EXPECT_EQ(Channel("CH3").put_Output(70.0), 0);
  EXPECT_EQ(Record(3).Output, 70.0);
  EXPECT_EQ(root->Close(), 0);
  EXPECT_EQ(card->CloseCount(), 1);
}

TEST_F(CacheTest, ConfigureTemperatureStopsAtARefusedSensorType) {
  Channel("CH6").ConfigureTemperature(1003, 1001);
  EXPECT_EQ(Record(6).RTDType, 1003);
  EXPECT_EQ(Record(6).EUConversion, 1001);

  mainframe->ClearRequests();
  mainframe->Script(0x000B0109, emu::Reply::Status(kCardRefusal));
  EXPECT_EQ(CodeOf([&] { Channel("CH6").ConfigureTemperature(1005, 1002); }), kCardRefusal);
  EXPECT_EQ(CardRequests().size(), 1u);
  EXPECT_EQ(Record(6).RTDType, 1003);
  EXPECT_EQ(Record(6).EUConversion, 1001);
}

TEST_F(CacheTest, OverCurrentGettersShareARequestButKeepTheirOwnFlag) {
  card->SetOverCurrent(7, true);
  card->SetOverCurrent(7, false);  // the latch stays set
  bool latched = false;
  Channel("CH7").get_LatchedOverCurrent(&latched);
  EXPECT_TRUE(latched);
  EXPECT_TRUE(Record(7).LatchedOverCurrent);
  EXPECT_FALSE(Record(7).OverCurrent);

  Channel("CH7").ResetOverCurrent();
  EXPECT_TRUE(Record(7).LatchedOverCurrent);  // nothing clears the cached flags
}

TEST_F(CacheTest, CoefficientsAreAppendedInOrder) {
  mainframe->Script(0x000B010C, emu::Reply::Of(0, emu::BodyWriter().Double(3.9e-3).Double(-5.8e-7).Double(0.0)));
  std::vector<double> coefficients{7.0};
  Channel("CH1").GetCoefficients(&coefficients);
  EXPECT_EQ(coefficients, (std::vector<double>{7.0, 3.9e-3, -5.8e-7, 0.0}));
}

}  // namespace
}  // namespace instrument_test
