// Functions on channels named by selectors, and the copy rules for texts and arrays,
// as C callers meet them.
#include <cstring>
#include <string>

#include "tests/wine/capi/capi_fixture.h"

namespace capi_test {
namespace {

using Channels = FakeDriverTest;
using Calls_ = std::vector<std::string>;

TEST_F(Channels, AnUnknownNameTouchesNoChannel) {
  ViSession vi = Open();
  EXPECT_EQ(QORBRTDSimulator_ConfigureTemperature(vi, "CH1,CH9", 1001, 1002), S(0xBFFA0067));
  // Both names are looked up before the first channel is configured, so the known CH1 stays
  // untouched when CH9 fails.
  EXPECT_EQ(Calls(), (Calls_{"Channels.get_Item(CH1)", "Channels.get_Item(CH9)"}));
  EXPECT_EQ(ErrorOf(vi).text, "fake: unknown channel CH9");
}

TEST_F(Channels, RangesRunInOrderAndStopAtTheFirstFailure) {
  ViSession vi = Open();
  EXPECT_EQ(QORBRTDSimulator_ConfigureTemperature(vi, "CH1-CH3", 1001, 1002), VI_SUCCESS);
  EXPECT_EQ(Calls(), (Calls_{"Channels.get_Item(CH1)", "Channels.get_Item(CH2)", "Channels.get_Item(CH3)",
                             "Channel[CH1].ConfigureTemperature(1001,1002)",
                             "Channel[CH2].ConfigureTemperature(1001,1002)",
                             "Channel[CH3].ConfigureTemperature(1001,1002)"}));
  World().ClearCalls();
  World().Fail("Channel[CH2].ConfigureTemperature", S(0x80044214), L"fake: I/O");
  // A descending range is refused without a lookup; the five calls counted below belong to the
  // next line alone.
  EXPECT_EQ(QORBRTDSimulator_ConfigureTemperature(vi, "CH3-CH1", 1001, 1002), S(0xBFFA0064));
  EXPECT_EQ(QORBRTDSimulator_ConfigureTemperature(vi, "CH1-CH3", 1001, 1002), S(0xBFFA4214));
  Calls_ calls = Calls();
  // Three lookups and two operations: CH2 fails and CH3 is never reached.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[3], "Channel[CH1].ConfigureTemperature(1001,1002)");
  EXPECT_EQ(calls[4], "Channel[CH2].ConfigureTemperature(1001,1002)");
}

TEST_F(Channels, AWarningStopsAMultiChannelOperationToo) {
  ViSession vi = Open();
  World().Fail("Channel[CH1].ResetOverCurrent", S(0x00047066), L"fake: warning");
  // A positive status ends the run just as an error does, so CH2 is not reset.
  EXPECT_EQ(QORBRTDSimulator_ResetOverCurrent(vi, "CH1,CH2"), S(0x3FFA0066));
  EXPECT_EQ(Calls().back(), "Channel[CH1].ResetOverCurrent()");
}

TEST_F(Channels, SelectorsOfNoChannelAndBrokenSelectors) {
  ViSession vi = Open();
  MarkError(vi);
  // Both selectors are accepted but name no channel, so the operation succeeds without doing
  // anything.
  EXPECT_EQ(QORBRTDSimulator_ResetOverCurrent(vi, ","), VI_SUCCESS);
  EXPECT_EQ(QORBRTDSimulator_ResetOverCurrent(vi, "[]"), VI_SUCCESS);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(QORBRTDSimulator_ResetOverCurrent(vi, ":"), VI_ERROR);
  // A lone colon gives a bare VI_ERROR and leaves the session's record alone; the two refusals
  // after it do write a text.
  EXPECT_EQ(ErrorOf(vi).text, "marker");
  EXPECT_EQ(QORBRTDSimulator_ResetOverCurrent(vi, "a:b,c"), S(0xBFFA0063));
  EXPECT_EQ(ErrorOf(vi).text,
            "Invalid or inconsistent number of levels specified in repeated capability selector.");
  // The range would span 1001 names; it gets the status of a bad range, with no lookup made.
  EXPECT_EQ(QORBRTDSimulator_ResetOverCurrent(vi, "CH1-CH1001"), S(0xBFFA0064));
  EXPECT_EQ(ErrorOf(vi).text, "Invalid range specified in repeated capability selector.");
  EXPECT_TRUE(Calls().empty());
  // Further levels of a path play no part in finding the channel.
  EXPECT_EQ(QORBRTDSimulator_ResetOverCurrent(vi, "CH1:x,CH2:y"), VI_SUCCESS);
  EXPECT_EQ(Calls()[0], "Channels.get_Item(CH1)");
  EXPECT_EQ(Calls()[1], "Channels.get_Item(CH2)");
}

TEST_F(Channels, EmptySelectorNamesTheOnlyChannel) {
  ViSession vi = Open();
  // With several channels an empty or null selector is ambiguous and ends like an unknown name.
  EXPECT_EQ(QORBRTDSimulator_ResetOverCurrent(vi, ""), S(0xBFFA0067));
  EXPECT_EQ(QORBRTDSimulator_ResetOverCurrent(vi, nullptr), S(0xBFFA0067));
  World().SetChannels({L"CH1"});
  World().ClearCalls();
  EXPECT_EQ(QORBRTDSimulator_ResetOverCurrent(vi, nullptr), VI_SUCCESS);
  // The empty name is passed to the driver, which resolves it to its one channel.
  EXPECT_EQ(Calls(), (Calls_{"Channels.get_Item()", "Channel[CH1].ResetOverCurrent()"}));
}

TEST_F(Channels, ArrayReadsRefuseRangesAndUseTheFirstChannel) {
  ViSession vi = Open();
  double array[4];
  ViInt32 actual = -7;
  EXPECT_EQ(QORBRTDSimulator_GetCoefficients(vi, "CH1-CH3", 4, array, &actual), S(0xBFFA0066));
  EXPECT_EQ(ErrorOf(vi).text, "The repeated capability selector is badly-formed.");
  EXPECT_TRUE(Calls().empty());
  // A list, unlike a range, is accepted: both names are looked up, but only the first, CH2, is
  // read.
  EXPECT_EQ(QORBRTDSimulator_GetCoefficients(vi, "CH2,CH1", 4, array, &actual), VI_SUCCESS);
  EXPECT_EQ(Calls(), (Calls_{"Channels.get_Item(CH2)", "Channels.get_Item(CH1)",
                             "Channel[CH2].GetCoefficients(<null>)"}));
  World().ClearCalls();
  // No channel means no array to return, so this fails where ResetOverCurrent with the same
  // selector succeeds.
  EXPECT_EQ(QORBRTDSimulator_GetCoefficients(vi, ",", 4, array, &actual), VI_ERROR);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(Channels, ArrayCopyRule) {
  ViSession vi = Open();
  World().Set("Channel[CH1].Coefficients", std::vector<double>{1, 2, 3, 4, 5});
  double array[5] = {-1, -1, -1, -1, -1};
  ViInt32 actual = -7;
  // Room for two of five elements: two are copied, actual says 2 and not 5, and the status gives
  // no sign of the cut. array[2] keeps its -1.
  EXPECT_EQ(QORBRTDSimulator_GetCoefficients(vi, "CH1", 2, array, &actual), VI_SUCCESS);
  EXPECT_EQ(actual, 2);
  EXPECT_EQ(array[1], 2);
  EXPECT_EQ(array[2], -1);
  // A negative size lifts the limit, so the caller must have room for the whole array; here five
  // elements fit exactly.
  EXPECT_EQ(QORBRTDSimulator_GetCoefficients(vi, "CH1", -1, array, &actual), VI_SUCCESS);
  EXPECT_EQ(actual, 5);
  EXPECT_EQ(QORBRTDSimulator_GetCoefficients(vi, "CH1", 0, array, &actual), VI_SUCCESS);
  EXPECT_EQ(actual, 0);
  World().ClearCalls();
  actual = -7;
  EXPECT_EQ(QORBRTDSimulator_GetCoefficients(vi, "CH1", 5, nullptr, &actual), VI_ERROR);
  EXPECT_EQ(actual, -7);
  EXPECT_EQ(Calls().back(), "Channel[CH1].GetCoefficients(<null>)") << "the driver is called first";
}

TEST_F(Channels, PresetPointsGoOverAsANewArrayPerChannel) {
  ViSession vi = Open();
  const double points[] = {10, 20};
  // Size 0 gives an empty array even with a valid pointer, while a null pointer or a negative size
  // gives a null one.
  EXPECT_EQ(QORBRTDSimulator_PutPresetPoints(vi, "CH1,CH2", 0, points), VI_SUCCESS);
  EXPECT_EQ(QORBRTDSimulator_PutPresetPoints(vi, "CH1", 2, nullptr), VI_SUCCESS);
  EXPECT_EQ(QORBRTDSimulator_PutPresetPoints(vi, "CH1", -1, points), VI_SUCCESS);
  EXPECT_EQ(QORBRTDSimulator_PutPresetPoints(vi, "CH2", 2, points), VI_SUCCESS);
  Calls_ calls;
  for (const auto& call : Calls()) {
    if (call.find("PutPresetPoints") != std::string::npos) calls.push_back(call);
  }
  EXPECT_EQ(calls, (Calls_{"Preset[CH1].PutPresetPoints([])", "Preset[CH2].PutPresetPoints([])",
                           "Preset[CH1].PutPresetPoints(<null>)", "Preset[CH1].PutPresetPoints(<null>)",
                           "Preset[CH2].PutPresetPoints([10,20])"}));
}

TEST_F(Channels, TextCopyRule) {
  ViSession vi = Open();
  char buffer[8];
  // The return value is the size needed with the terminator, 3 + 1 = 4, so a call with size 0 and
  // no buffer asks for it.
  EXPECT_EQ(QORBRTDSimulator_GetChannelName(vi, 1, 0, nullptr), 4);
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(QORBRTDSimulator_GetChannelName(vi, 1, 3, buffer), 4);
  // Size 3 leaves room for two characters and the terminator. The explicit length makes the
  // comparison go past the terminator to show that the fourth byte was not written.
  EXPECT_EQ(std::string(buffer, 4), std::string("CH\0#", 4));
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(QORBRTDSimulator_GetChannelName(vi, 1, 4, buffer), VI_SUCCESS);
  EXPECT_EQ(std::string(buffer, 5), std::string("CH1\0#", 5));
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(QORBRTDSimulator_GetChannelName(vi, 1, -1, buffer), VI_SUCCESS);
  EXPECT_STREQ(buffer, "CH1");
}

TEST_F(Channels, FixedBuffersCutLongTextsAndReportTheirSize) {
  ViSession vi = Open();
  World().Set("Identity.Revision", std::wstring(300, L'r'));
  char driverRev[256];
  char instrRev[256];
  // 300 characters and a terminator need 301 bytes; 256 hold 255 and the terminator. This positive
  // status does not stop the call, and the second text is still read.
  EXPECT_EQ(QORBRTDSimulator_revision_query(vi, driverRev, instrRev), 301);
  EXPECT_EQ(std::strlen(driverRev), 255u);
  EXPECT_STREQ(instrRev, "fw 1.2");
  World().Fail("Identity.get_Revision", S(0x80047000), L"fake: no revision");
  World().ClearCalls();
  EXPECT_EQ(QORBRTDSimulator_revision_query(vi, driverRev, instrRev), S(0xBFFA0000));
  EXPECT_EQ(Calls(), Calls_{"Identity.get_Revision()"}) << "a failing first call ends it";
}

}  // namespace
}  // namespace capi_test
