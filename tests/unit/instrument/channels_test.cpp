// The channel collection and the checks every channel operation makes before it sends.
#include "access/status_codes.h"
#include "tests/unit/instrument/instrument_fixture.h"

namespace instrument_test {
namespace {

class ChannelsTest : public InstrumentTest {};

TEST_F(ChannelsTest, NamesIndexesAndExactMatches) {
  StartMainframe();
  InitializeOnCard();
  LibRTDSimulatorChannels& channels = *root->channels;
  std::int32_t count = 0;
  channels.get_Count(&count);
  EXPECT_EQ(count, 8);
  EXPECT_EQ(channels.get_Name(1), "CH1");
  EXPECT_EQ(channels.get_Name(8), "CH8");
  // Indexes count from 1, so with eight channels 0 and 9 are the nearest ones outside the range.
  for (std::int32_t index : {0, 9, -1}) {
    EXPECT_EQ(CodeOf([&] { channels.get_Name(index); }), kIviUnknownNameInSelector) << index;
  }
  auto* third = dynamic_cast<ImpRTDSimulatorChannel*>(channels.get_Item("CH3"));
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->GetChannelNumber(), 3);
  // A name must match to the letter: other case, a padded number, a trailing blank and an empty
  // name are refused just like a channel past the last.
  for (const char* name : {"ch3", "CH03", "CH3 ", "", "CH9"}) {
    EXPECT_EQ(CodeOf([&] { channels.get_Item(name); }), kIviUnknownNameInSelector) << name;
  }
}

TEST_F(ChannelsTest, CollectionFollowsTheCardsChannelCountAtFirstUse) {
  emu::RtdCardSettings four;
  four.channelCount = 4;
  StartMainframe(four);
  InitializeOnCard();
  // Nothing has used the collection before this line, so it is built now, from the four channels
  // the card reported.
  EXPECT_EQ(root->channels->Count.Get(), 4);
  EXPECT_EQ(Cache().channelRecords.size(), 4u);
}

// Built before Initialize with the default eight, the collection outlives a card that
// then reports four: the extra channels fail without a request and without touching
// memory past the cache.
TEST_F(ChannelsTest, ChannelWithoutACacheRecordFailsAndSendsNothing) {
  emu::RtdCardSettings four;
  four.channelCount = 4;
  StartMainframe(four);
  // This lookup is what forces the collection into being before the card's count is known; without
  // it there would be no sixth channel to test.
  EXPECT_EQ(root->channels->get_Name(6), "CH6");
  InitializeOnCard();
  LibRTDSimulatorChannel& sixth = Channel("CH6");
  double output = 0.0;
  std::vector<double> coefficients;
  EXPECT_EQ(CodeOf([&] { sixth.put_Output(5.0); }), kIviUnknownChannelName);
  EXPECT_EQ(CodeOf([&] { sixth.get_Output(&output); }), kIviUnknownChannelName);
  EXPECT_EQ(CodeOf([&] { sixth.ConfigureTemperature(1001, 1001); }), kIviUnknownChannelName);
  EXPECT_EQ(CodeOf([&] { sixth.GetCoefficients(&coefficients); }), kIviUnknownChannelName);
  EXPECT_EQ(CodeOf([&] { sixth.ResetOverCurrent(); }), kIviUnknownChannelName);
  // InitializeOnCard cleared the record of requests, so an empty list proves that none of the five
  // calls above sent one.
  EXPECT_TRUE(CardRequests().empty());
  // The last channel with a record still works, so the refusals did not harm the session.
  EXPECT_EQ(Channel("CH4").put_Output(5.0), 0);
}

TEST_F(ChannelsTest, NullOutputsAreRefusedBeforeAnyRequest) {
  StartMainframe();
  InitializeOnCard();
  LibRTDSimulatorChannel& ch = Channel("CH2");
  // Caught by hand because CodeOf returns only the code, and the message has to name the method
  // and the parameter too.
  try {
    ch.get_RTDType(nullptr);
    FAIL() << "no exception";
  } catch (const QORBException& failure) {
    EXPECT_EQ(failure.code, kIviNullPointer);
    EXPECT_EQ(failure.message, "Null pointer passed for method ImpRTDSimulatorChannel::get_RTDType, parameter Value.");
  }
  EXPECT_EQ(CodeOf([&] { ch.get_Output(nullptr); }), kIviNullPointer);
  EXPECT_EQ(CodeOf([&] { ch.get_Enabled(nullptr); }), kIviNullPointer);
  EXPECT_EQ(CodeOf([&] { ch.GetCoefficients(nullptr); }), kIviNullPointer);
  EXPECT_EQ(CodeOf([&] { root->get_Mode(nullptr); }), kIviNullPointer);
  EXPECT_EQ(CodeOf([&] { root->channels->get_Count(nullptr); }), kIviNullPointer);
  EXPECT_TRUE(CardRequests().empty());
}

TEST_F(ChannelsTest, OperationsBeforeInitializeFailWithoutARequest) {
  // No mainframe is started, so the refusals cannot come from a connection. get_Count needs an
  // initialized session, whereas get_Name in the test with four channels answers without one.
  root = std::make_unique<ImpRTDSimulator>();
  std::int32_t count = 0;
  EXPECT_EQ(CodeOf([&] { root->channels->get_Count(&count); }), kIviNotInitialized);
  EXPECT_EQ(CodeOf([&] { Channel("CH1").put_Enabled(true); }), kIviNotInitialized);
  EXPECT_EQ(CodeOf([&] { root->Initiate(); }), kIviNotInitialized);
}

}  // namespace
}  // namespace instrument_test
