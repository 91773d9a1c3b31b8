// Every operation of the capability objects against the emulated card: the requests it
// puts on the wire (slot, code, body) and the result it hands back.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/unit/capabilities/capability_fixture.h"

namespace capabilities {
namespace {

// A single table drives the test: each row holds a call, the requests expected from it, the
// expected status and an optional check of the values. The loop clears the emulator's log, makes
// the call, compares the recorded requests field by field and runs the check last. The rows share
// one card and one set of output variables, so their order matters: a get row often reads what the
// put row before it stored. B starts an expected body, and Card turns an opcode and a body into a
// request for the card's slot.
emu::BodyWriter B() { return emu::BodyWriter(); }

// One expected request. The three fields are compared separately, so a failure shows whether the
// slot, the code or the body differs.
struct Wire {
  std::uint8_t slot;
  std::uint32_t opcode;
  Bytes body;
};

struct Row {
  const char* name;
  // Stored as a callable and run later in the loop, so building the table sends nothing. The
  // lambdas capture locals of the test by reference and must not outlive it.
  std::function<std::int32_t()> call;
  // A list, so that a row can also expect no request or several; the order counts.
  std::vector<Wire> requests;
  std::int32_t status;
  std::function<void()> check;  // the values handed back or held by the card
};

// Leaving out the body means a request without arguments. A request to the mainframe itself is
// written as a Wire with slot 0 instead, as the firmware row does.
Wire Card(std::uint32_t opcode, const emu::BodyWriter& body = emu::BodyWriter()) {
  return Wire{kCardSlot, opcode, body.Bytes()};
}

// Channel names travel as numbers counted from one: put_EndResistance(150.0) on CH2 must send the
// integer 2 followed by the double 150.0. A true flag travels as the byte 0xFF.
TEST_F(CardSession, EachOperationSendsItsRequestAndHandsBackTheCardsAnswer) {
  card->Modify([](emu::RtdCard& c) {
    c.state.calMode = true;  // the card refuses calibration writes outside it
    // The table has no row that sets the raw readings, so they are planted in the card. Index 0 is
    // channel 1, and the negative current shows that the sign survives the trip.
    c.state.channels[0].rawVoltage = 123;
    c.state.channels[0].rawCurrent = -45;
  });
  // The card is given two texts, and get_SerialNumber is expected to hand back the first alone.
  card->SetSerial("SN-0042", "second text");
  // A result other than 0 shows that the self-test outcome is handed back as a value while the
  // call itself returns status 0.
  card->SetSelfTest(5, "relay 3 slow");
  // Set on the mainframe and not on the card, because the firmware question goes to slot 0.
  mainframe->Mainframe().SetFirmware("fw 2.1");

  // These outputs are reused from row to row: real is 150.0 after get_EndResistance and 2.5 after
  // get_RampTime. A check is therefore valid only right after its own call, which is when the loop
  // runs it.
  double real = 0;
  std::int32_t number = 0;
  bool flag = false;
  std::string text;
  std::vector<double> points;
  // Compared twice: with the points the card holds after PutPresetPoints, and with the list
  // GetPresetPoints reads back.
  const std::vector<double> three{1.0, 2.0, 3.0};
  // Three characters, but WriteFile announces a length of 4 and sends the closing zero byte too,
  // so the expected body is 2, 55, 4 and then those four bytes.
  const std::string calFile = "abc";

  // Order matters within the table: get rows follow the put rows that feed them, and Reset comes
  // after the rows that read settings back. The software trigger and WriteFile expect an error
  // status, yet their requests are checked all the same, because the card refuses them only after
  // receiving them. Reading constant 1002 on CH5 sends channel 5, but constant 1009 belongs to the
  // whole card and is sent with channel 1 whatever channel was named. A put row without a check
  // relies on its request and status, and often on the get row that follows.
  const std::vector<Row> rows = {
      {"SendSoftwareTrigger without a run", [&] { return root->trigger->SendSoftwareTrigger(); },
       {Card(0x000B0123)}, static_cast<std::int32_t>(0x800B800F), nullptr},
      {"put_EndResistance", [&] { return Ramp("CH2").put_EndResistance(150.0); },
       {Card(0x000B0111, B().I32(2).Double(150.0))}, 0,
       [&] { EXPECT_EQ(150.0, card->Channel(2).endResistance); }},
      {"get_EndResistance", [&] { return Ramp("CH2").get_EndResistance(&real); },
       {Card(0x000B0112, B().I32(2))}, 0, [&] { EXPECT_EQ(150.0, real); }},
      {"put_RampTime", [&] { return Ramp("CH7").put_RampTime(2.5); },
       {Card(0x000B0115, B().I32(7).Double(2.5))}, 0,
       [&] { EXPECT_EQ(2.5, card->Channel(7).rampTime); }},
      {"get_RampTime", [&] { return Ramp("CH7").get_RampTime(&real); },
       {Card(0x000B0116, B().I32(7))}, 0, [&] { EXPECT_EQ(2.5, real); }},
      {"put_TriggerOutputLevel", [&] { return Ramp("CH1").put_TriggerOutputLevel(250.5); },
       {Card(0x000B0117, B().I32(1).Double(250.5))}, 0, nullptr},
      {"get_TriggerOutputLevel", [&] { return Ramp("CH1").get_TriggerOutputLevel(&real); },
       {Card(0x000B0118, B().I32(1))}, 0, [&] { EXPECT_EQ(250.5, real); }},
      {"preset put_Mode", [&] { return Preset("CH4").put_Mode(1001); },
       {Card(0x000B0119, B().I32(4).I32(1001))}, 0,
       [&] { EXPECT_EQ(1001, Cache().channelRecords[3].preset.Mode); }},
      {"preset get_Mode", [&] { return Preset("CH4").get_Mode(&number); },
       {Card(0x000B011A, B().I32(4))}, 0, [&] { EXPECT_EQ(1001, number); }},
      {"PutPresetPoints", [&] { return Preset("CH1").PutPresetPoints(three); },
       {Card(0x000B011B, B().I32(1).DoubleArray(three))}, 0,
       [&] { EXPECT_EQ(three, card->Channel(1).presetPoints); }},
      {"GetPresetPoints", [&] { return Preset("CH1").GetPresetPoints(&points); },
       {Card(0x000B011C, B().I32(1))}, 0, [&] { EXPECT_EQ(three, points); }},
      {"put_TriggerInput", [&] { return root->trigger->put_TriggerInput(1003); },
       {Card(0x000B011F, B().I32(1003))}, 0, nullptr},
      {"get_TriggerInput", [&] { return root->trigger->get_TriggerInput(&number); },
       {Card(0x000B0120)}, 0, [&] { EXPECT_EQ(1003, number); }},
      {"put_TriggerOutput", [&] { return root->trigger->put_TriggerOutput(1002); },
       {Card(0x000B011D, B().I32(1002))}, 0, nullptr},
      {"get_TriggerOutput", [&] { return root->trigger->get_TriggerOutput(&number); },
       {Card(0x000B011E)}, 0, [&] { EXPECT_EQ(1002, number); }},
      {"reference channel none",
       [&] { return root->trigger->put_TriggerOutputReferenceChannel(""); },
       {Card(0x000B0121, B().I32(0))}, 0,
       [&] { EXPECT_EQ("", Cache().trigger.TriggerOutputReferenceChannel); }},
      {"reference channel CH2",
       [&] { return root->trigger->put_TriggerOutputReferenceChannel("CH2"); },
       {Card(0x000B0121, B().I32(2))}, 0, nullptr},
      {"get reference channel",
       [&] { return root->trigger->get_TriggerOutputReferenceChannel(&text); },
       {Card(0x000B0122)}, 0, [&] { EXPECT_EQ("CH2", text); }},
      {"get_SerialNumber", [&] { return root->platform->get_SerialNumber(&text); },
       {Card(0x7FFF0005)}, 0, [&] { EXPECT_EQ("SN-0042", text); }},
      {"put_CalMode", [&] { return root->calibration->put_CalMode(true); },
       {Card(0x000B0600, B().U8(0xFF))}, 0, nullptr},
      {"get_CalMode", [&] { return root->calibration->get_CalMode(&flag); }, {Card(0x000B0601)},
       0, [&] { EXPECT_TRUE(flag); }},
      {"Save", [&] { return root->calibration->Save(1, 777); },
       {Card(0x000B0603, B().I32(1).I32(777))}, 0, nullptr},
      {"Load", [&] { return root->calibration->Load(1); }, {Card(0x000B0602, B().I32(1))}, 0,
       nullptr},
      {"Read of a channel constant", [&] { return root->calibration->Read("CH5", 1002, &real); },
       {Card(0x000B0607, B().I32(5).I32(1002))}, 0, [&] { EXPECT_EQ(1.0, real); }},
      {"Read of a card-wide constant", [&] { return root->calibration->Read("CH5", 1009, &real); },
       {Card(0x000B0607, B().I32(1).I32(1009))}, 0, [&] { EXPECT_EQ(20260101.0, real); }},
      {"Write", [&] { return root->calibration->Write("CH3", 1000, 1.5); },
       {Card(0x000B0606, B().I32(3).I32(1000).Double(1.5))}, 0,
       [&] { EXPECT_EQ(1.5, card->Channel(3).constants[0]); }},
      {"ReadFile", [&] { return root->calibration->ReadFile(1, &text); },
       {Card(0x000B0604, B().I32(1))}, 0,
       [&] { EXPECT_EQ(card->State().calibrationFiles.at(1), text); }},
      {"WriteFile sends the text with its zero byte",
       [&] { return root->calibration->WriteFile(2, 55, calFile); },
       {Card(0x000B0605, B().I32(2).I32(55).I32(4).Raw("abc", 4))},
       static_cast<std::int32_t>(0x800B800B), nullptr},
      {"put_BackplaneConnectionEnabled", [&] { return CalCard().put_BackplaneConnectionEnabled(true); },
       {Card(0x000B0608, B().U8(0xFF))}, 0, nullptr},
      {"get_BackplaneConnectionEnabled",
       [&] { return CalCard().get_BackplaneConnectionEnabled(&flag); }, {Card(0x000B0609)}, 0,
       [&] { EXPECT_TRUE(flag); }},
      {"put_BackplaneConnectionChannel", [&] { return CalCard().put_BackplaneConnectionChannel("CH4"); },
       {Card(0x000B060A, B().I32(4))}, 0, nullptr},
      {"get_BackplaneConnectionChannel",
       [&] { return CalCard().get_BackplaneConnectionChannel(&text); }, {Card(0x000B060B)}, 0,
       [&] { EXPECT_EQ("CH4", text); }},
      {"put_RawDac", [&] { return CalCard().put_RawDac("CH2", 7); },
       {Card(0x000B060C, B().I32(2).I32(7))}, 0, nullptr},
      {"get_RawDac", [&] { return CalCard().get_RawDac("CH2", &number); },
       {Card(0x000B060D, B().I32(2))}, 0, [&] { EXPECT_EQ(7, number); }},
      {"put_RawDigipot", [&] { return CalCard().put_RawDigipot("CH2", 9); },
       {Card(0x000B060E, B().I32(2).I32(9))}, 0, nullptr},
      {"get_RawDigipot", [&] { return CalCard().get_RawDigipot("CH2", &number); },
       {Card(0x000B060F, B().I32(2))}, 0, [&] { EXPECT_EQ(9, number); }},
      {"put_VoltageGain", [&] { return CalCard().put_VoltageGain("CH6", 1001); },
       {Card(0x000B0610, B().I32(6).I32(1001))}, 0, nullptr},
      {"get_VoltageGain", [&] { return CalCard().get_VoltageGain("CH6", &number); },
       {Card(0x000B0611, B().I32(6))}, 0, [&] { EXPECT_EQ(1001, number); }},
      {"put_CurrentGain", [&] { return CalCard().put_CurrentGain("CH8", 1001); },
       {Card(0x000B0612, B().I32(8).I32(1001))}, 0, nullptr},
      {"get_CurrentGain", [&] { return CalCard().get_CurrentGain("CH8", &number); },
       {Card(0x000B0613, B().I32(8))}, 0, [&] { EXPECT_EQ(1001, number); }},
      {"get_RawVoltage", [&] { return CalCard().get_RawVoltage("CH1", &number); },
       {Card(0x000B0614, B().I32(1))}, 0, [&] { EXPECT_EQ(123, number); }},
      {"get_RawCurrent", [&] { return CalCard().get_RawCurrent("CH1", &number); },
       {Card(0x000B0615, B().I32(1))}, 0, [&] { EXPECT_EQ(-45, number); }},
      {"SelfTest", [&] { return root->utility->SelfTest(&number, &text); }, {Card(0x7FFF0010)}, 0,
       [&] {
         // Both outputs come from one reply: the number planted in the card and its text.
         EXPECT_EQ(5, number);
         EXPECT_EQ("relay 3 slow", text);
       }},
      {"Reset", [&] { return root->utility->Reset(); }, {Card(0x7FFF000F)}, 0,
       [&] { EXPECT_EQ(1, card->ResetCount()); }},
      {"InstrumentFirmwareRevision",
       [&] { return root->identity->get_InstrumentFirmwareRevision(&text); },
       {Wire{0, 0x00000001, {}}}, 0, [&] { EXPECT_EQ("fw 2.1", text); }},
  };

  for (const Row& row : rows) {
    // The rows share the assertions below, so the name is what tells which one failed.
    SCOPED_TRACE(row.name);
    // Drops the requests of earlier rows and of the connection, so the log then holds this call's
    // traffic alone.
    mainframe->ClearRequests();
    EXPECT_EQ(row.status, StatusOf(row.call));
    // Taken after the call has returned, and as a copy, so the comparison works on a fixed list.
    const std::vector<emu::RecordedRequest> sent = mainframe->Requests();
    // The loop below indexes both lists with one counter, so their sizes must agree first. A
    // mismatch ends the whole test, and later rows do not run.
    ASSERT_EQ(row.requests.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(row.requests[i].slot, sent[i].slot);
      EXPECT_EQ(row.requests[i].opcode, sent[i].opcode);
      // Compared byte for byte, so a wrong width, order or byte count in an argument shows up even
      // when the card would accept it.
      EXPECT_EQ(row.requests[i].body, sent[i].body);
    }
    // A row without a check holds an empty function, and calling that would throw. The checks read
    // locals, the cache or the emulated card directly and so send no requests.
    if (row.check) row.check();
  }
}

}  // namespace
}  // namespace capabilities
