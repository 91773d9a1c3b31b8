// The exact request every operation puts on the wire, and that each is one exchange.
#include <functional>

#include "tests/unit/instrument/instrument_fixture.h"

namespace instrument_test {
namespace {

// One operation and the requests it must cause, in sending order. Each request is a pair of
// operation code and body bytes. The call gets both the root object and a channel and uses
// whichever it needs.
struct WireCase {
  const char* name;
  std::function<void(ImpRTDSimulator&, LibRTDSimulatorChannel&)> call;
  std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> requests;
};

// Channel operations put the channel number at the start of the body, so this is the whole body of
// a getter and the prefix of a setter. It has to match the channel name "CH3" that the test passes
// in.
const std::vector<std::uint8_t> kCh3 = I32(3);
const std::vector<std::uint8_t> kNone;

// Getters need somewhere to write, so their lambdas capture the locals by value and are mutable.
// Each stored call then writes into its own copy, which is still alive after this function
// returns; a capture by reference would dangle. In the expected bodies a double goes out with its
// high byte first: 12.5 is 0x4029000000000000 and so starts with 0x40, 0x29. Both overcurrent
// getters send code 0x000B0104, and ConfigureTemperature sends two requests, the RTD type before
// the conversion.
std::vector<WireCase> Cases() {
  bool flag = false;
  std::int32_t number = 0;
  double real = 0.0;
  return {
      {"put_Enabled true", [](auto&, auto& ch) { ch.put_Enabled(true); }, {{0x000B0102, Cat({kCh3, {0xFF}})}}},
      {"put_Enabled false", [](auto&, auto& ch) { ch.put_Enabled(false); }, {{0x000B0102, Cat({kCh3, {0x00}})}}},
      {"get_Enabled", [=](auto&, auto& ch) mutable { ch.get_Enabled(&flag); }, {{0x000B0103, kCh3}}},
      {"put_Output", [](auto&, auto& ch) { ch.put_Output(12.5); },
       {{0x000B0100, Cat({kCh3, {0x40, 0x29, 0, 0, 0, 0, 0, 0}})}}},
      {"get_Output", [=](auto&, auto& ch) mutable { ch.get_Output(&real); }, {{0x000B0101, kCh3}}},
      {"get_LatchedOverCurrent", [=](auto&, auto& ch) mutable { ch.get_LatchedOverCurrent(&flag); },
       {{0x000B0104, kCh3}}},
      {"get_OverCurrent", [=](auto&, auto& ch) mutable { ch.get_OverCurrent(&flag); }, {{0x000B0104, kCh3}}},
      {"put_EUConversion", [](auto&, auto& ch) { ch.put_EUConversion(1001); },
       {{0x000B0107, Cat({kCh3, I32(1001)})}}},
      {"get_EUConversion", [=](auto&, auto& ch) mutable { ch.get_EUConversion(&number); }, {{0x000B0108, kCh3}}},
      {"put_RTDType", [](auto&, auto& ch) { ch.put_RTDType(1003); }, {{0x000B0109, Cat({kCh3, I32(1003)})}}},
      {"get_RTDType", [=](auto&, auto& ch) mutable { ch.get_RTDType(&number); }, {{0x000B010A, kCh3}}},
      {"get_MeasuredCurrent", [=](auto&, auto& ch) mutable { ch.get_MeasuredCurrent(&real); },
       {{0x000B0110, kCh3}}},
      {"get_MeasuredResistance", [=](auto&, auto& ch) mutable { ch.get_MeasuredResistance(&real); },
       {{0x000B010F, kCh3}}},
      {"ConfigureTemperature", [](auto&, auto& ch) { ch.ConfigureTemperature(1002, 1001); },
       {{0x000B0109, Cat({kCh3, I32(1002)})}, {0x000B0107, Cat({kCh3, I32(1001)})}}},
      {"GetCoefficients",
       [](auto&, auto& ch) {
         // The result is dropped when the call ends, since only the request is compared.
         std::vector<double> coefficients;
         ch.GetCoefficients(&coefficients);
       },
       {{0x000B010C, kCh3}}},
      {"ResetOverCurrent", [](auto&, auto& ch) { ch.ResetOverCurrent(); }, {{0x000B0106, kCh3}}},
      {"get_BackplaneFailsafe", [=](auto& root, auto&) mutable { root.get_BackplaneFailsafe(&flag); },
       {{0x000B0020, kNone}}},
      {"put_Mode", [](auto& root, auto&) { root.put_Mode(1002); }, {{0x000B010D, I32(1002)}}},
      {"get_Mode", [=](auto& root, auto&) mutable { root.get_Mode(&number); }, {{0x000B010E, kNone}}},
      {"put_Delay negative", [](auto& root, auto&) { root.put_Delay(-5); }, {{0x000B0616, I32(-5)}}},
      {"get_Delay", [=](auto& root, auto&) mutable { root.get_Delay(&number); }, {{0x000B0617, kNone}}},
      {"Initiate", [](auto& root, auto&) { root.Initiate(); }, {{0x000B0113, kNone}}},
      {"Abort", [](auto& root, auto&) { root.Abort(); }, {{0x000B0114, kNone}}},
  };
}

class WireTest : public InstrumentTest {};

TEST_F(WireTest, EachOperationSendsItsCodeAndBodyToTheCardSlot) {
  StartMainframe();
  InitializeOnCard();
  for (const WireCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Drops what initialization and the case before this one sent, so that index 0 below is the
    // first request of this case.
    mainframe->ClearRequests();
    // The card may refuse an operation (Initiate in open mode); only the wire matters.
    CodeOf([&] { c.call(*root, Channel("CH3")); });
    const auto requests = CardRequests();
    // The count has to match before the loop uses the same index in both lists. A mismatch ends
    // the whole test, so later cases do not run.
    ASSERT_EQ(requests.size(), c.requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
      EXPECT_EQ(requests[i].opcode, c.requests[i].first);
      EXPECT_EQ(requests[i].body, c.requests[i].second);
      EXPECT_TRUE(requests[i].tagValid);
    }
  }
}

// The expected order is open, then the reset if it was asked for, then the channel count query
// 0x000B0001. The reset only adds 0x7FFF000F between the other two codes.
TEST_F(WireTest, InitializeOpensTheCardResetsWhenAskedAndAsksForItsChannelCount) {
  struct Case {
    bool reset;
    std::vector<std::uint32_t> opcodes;
  };
  for (const Case& c : {Case{false, {0x7FFF0001, 0x000B0001}}, Case{true, {0x7FFF0001, 0x7FFF000F, 0x000B0001}}}) {
    SCOPED_TRACE(c.reset ? "with reset" : "without reset");
    StartMainframe();
    root->Initialize(ResourceOf(*mainframe), false, c.reset, "DriverSetup=slots=(1)");
    std::vector<std::uint32_t> opcodes;
    for (const auto& request : CardRequests()) opcodes.push_back(request.opcode);
    EXPECT_EQ(opcodes, c.opcodes);
    EXPECT_EQ(Cache().cardIndex, 0);
    // The records exist once Initialize returns, eight of them for this card.
    EXPECT_EQ(Cache().channelRecords.size(), 8u);

    // Without this the first recorded request would still be one from Initialize, and the check on
    // Close would look at the wrong one.
    mainframe->ClearRequests();
    root->Close();
    // Calling front on an empty list is undefined, so an empty list ends the test here.
    ASSERT_FALSE(mainframe->Requests().empty());
    EXPECT_EQ(mainframe->Requests().front().opcode, 0x7FFF0002u);
  }
}

// A mainframe is running and its resource name is passed in, so a connection would be possible.
// Zero accepted connections therefore show that simulation skips even the connect, not just the
// requests.
TEST_F(WireTest, NothingReachesTheWireInSimulation) {
  StartMainframe();
  // The slot carries the name rtd because a simulated slot without a name is refused when no
  // default slot is allowed.
  root->Initialize(ResourceOf(*mainframe), false, false, "Simulate=True, DriverSetup=slots=(1=rtd)");
  bool enabled = false;
  Channel("CH1").put_Enabled(true);
  Channel("CH1").get_Enabled(&enabled);
  root->put_Mode(1002);
  root->Close();
  EXPECT_TRUE(mainframe->Requests().empty());
  EXPECT_EQ(mainframe->AcceptedConnections(), 0);
}

}  // namespace
}  // namespace instrument_test
