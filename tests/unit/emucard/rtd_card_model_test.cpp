// The RTD card model answered directly, without sockets: what each operation
// stores, reports and refuses, and the card behaviours that span operations.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <limits>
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

// Each call starts a new writer, so the helpers below build independent bodies.
BodyWriter B() { return BodyWriter(); }
// A lone i32 serves in both directions: as a channel argument in a request, and as any single
// integer expected back, such as Ch(8) for the channel count or Ch(250) for a delay.
Bytes Ch(std::int32_t ch) { return B().I32(ch).Take(); }
Bytes Int2(std::int32_t a, std::int32_t b) { return B().I32(a).I32(b).Take(); }
Bytes ChReal(std::int32_t ch, double v) { return B().I32(ch).Double(v).Take(); }
Bytes Flag(std::int32_t ch, bool v) { return B().I32(ch).Flag(v).Take(); }
// The array carries its own count, so eleven points travel as the channel, the number 11 and then
// eleven doubles.
Bytes Points(std::int32_t ch, const std::vector<double>& p) { return B().I32(ch).DoubleArray(p).Take(); }
// The count includes the zero byte: "Date=1\n" has 7 characters and is sent with count 8.
// BodyWriter's own Text counts the characters alone, which is why this body is put together by
// hand.
Bytes Text(const std::string& s) {  // as the driver sends it: with its zero byte
  return B().I32(static_cast<std::int32_t>(s.size() + 1)).Raw(s.c_str(), s.size() + 1).Take();
}
// The first argument is taken by value because it is extended and returned; the second is only
// read.
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// With no values this is just the four status bytes, which is what both a refusal and a successful
// setter must answer.
Bytes Payload(std::int32_t status, const Bytes& values = {}) {
  return B().I32(status).Raw(values.data(), values.size()).Take();
}

struct Step {
  std::uint32_t op;
  Bytes body;
};

// One row of the table: on a new card the steps in before run in order, then call is made and its
// whole reply is compared with status followed by values.
struct Case {
  const char* name;
  std::vector<Step> before;  // each must answer status 0
  Step call;
  std::int32_t status;
  Bytes values;  // the reply after its status
};

// This step and the next are copied into kCases during static initialization, which runs in order
// of definition within a file, so both must stay above the table.
const Step kCalModeOn{0x000B0600, B().Flag(true).Take()};
const Step kEnable1{0x000B0102, Flag(1, true)};

// Numeric settings outside their range are mostly held at the limit and still answer 0: output
// 123456.0 reads back as 99999.0, delay -5 as 0, raw DAC 70000 as 65535. Selectors are refused
// instead, and several rows sit on both sides of an edge, such as sensor type 1008 accepted and
// 1009 refused. Some rows pin the order of checks: a trigger on an idle card with source 1001
// reports the source, not the idle state. A calibration file that lacks values is accepted when
// written and refused only when loaded.
const std::vector<Case> kCases = {
    {"channel count", {}, {0x000B0001, {}}, 0, Ch(8)},
    {"output round trip", {{0x000B0100, ChReal(1, 12.5)}}, {0x000B0101, Ch(1)}, 0, B().Double(12.5).Take()},
    {"output coerced to range", {{0x000B0100, ChReal(2, 123456.0)}}, {0x000B0101, Ch(2)}, 0, B().Double(99999.0).Take()},
    {"output coerced to resolution", {{0x000B0100, ChReal(8, 1.23456)}}, {0x000B0101, Ch(8)}, 0, B().Double(1.235).Take()},
    {"output default", {}, {0x000B0101, Ch(3)}, 0, B().Double(99999.0).Take()},
    {"channel 0 refused", {}, {0x000B0100, ChReal(0, 1.0)}, rtd::kErrChannel, {}},
    {"channel 9 refused", {}, {0x000B0101, Ch(9)}, rtd::kErrChannel, {}},
    {"enable round trip", {kEnable1}, {0x000B0103, Ch(1)}, 0, B().Flag(true).Take()},
    {"any nonzero byte enables", {{0x000B0102, B().I32(1).U8(1).Take()}}, {0x000B0103, Ch(1)}, 0, B().U8(0xFF).Take()},
    {"sensor type CU100", {{0x000B0109, Int2(1, 1008)}}, {0x000B010A, Ch(1)}, 0, Ch(1008)},
    {"sensor type out of range", {}, {0x000B0109, Int2(1, 1009)}, rtd::kErrMode, {}},
    {"unit out of range", {}, {0x000B0107, Int2(1, 999)}, rtd::kErrMode, {}},
    {"unit kelvin", {{0x000B0107, Int2(4, 1001)}}, {0x000B0108, Ch(4)}, 0, Ch(1001)},
    {"coefficients of PT100_385", {}, {0x000B010C, Ch(1)}, 0,
     B().Double(3.9083e-3).Double(-5.775e-7).Double(-4.183e-12).Take()},
    {"mode round trip", {{0x000B010D, Ch(1006)}}, {0x000B010E, {}}, 0, Ch(1006)},
    {"mode out of range", {}, {0x000B010D, Ch(1007)}, rtd::kErrMode, {}},
    {"negative delay held at 0", {{0x000B0616, Ch(-5)}}, {0x000B0617, {}}, 0, Ch(0)},
    {"delay round trip", {{0x000B0616, Ch(250)}}, {0x000B0617, {}}, 0, Ch(250)},
    {"initiate in open mode", {kEnable1}, {0x000B0113, {}}, rtd::kErrMode, {}},
    {"initiate with no channel enabled", {{0x000B010D, Ch(1003)}}, {0x000B0113, {}}, rtd::kErrNoneEnabled, {}},
    {"initiate twice", {kEnable1, {0x000B010D, Ch(1003)}, {0x000B0113, {}}}, {0x000B0113, {}},
     rtd::kErrAlreadyInitiated, {}},
    {"mode change while initiated", {kEnable1, {0x000B010D, Ch(1004)}, {0x000B0113, {}}},
     {0x000B010D, Ch(1002)}, rtd::kErrAlreadyInitiated, {}},
    {"abort when idle", {}, {0x000B0114, {}}, rtd::kErrNotInitiated, {}},
    {"trigger when idle", {}, {0x000B0123, {}}, rtd::kErrNotInitiated, {}},
    {"trigger from the front panel", {{0x000B011F, Ch(1001)}}, {0x000B0123, {}}, rtd::kErrTriggerNotSoftware, {}},
    {"ramp values round trip",
     {{0x000B0111, ChReal(2, 150.0)}, {0x000B0115, ChReal(2, 0.5)}, {0x000B0117, ChReal(2, 120.0)}},
     {0x000B0116, Ch(2)}, 0, B().Double(0.5).Take()},
    {"ramp time held at 1 ms", {{0x000B0115, ChReal(2, 0.0)}}, {0x000B0116, Ch(2)}, 0, B().Double(0.001).Take()},
    {"not a number refused", {}, {0x000B0111, ChReal(1, std::numeric_limits<double>::quiet_NaN())},
     kStatusBadArguments, {}},
    {"preset mode out of range", {}, {0x000B0119, Int2(1, 1002)}, rtd::kErrMode, {}},
    {"preset points default", {}, {0x000B011C, Ch(1)}, 0, B().DoubleArray({99999.0, -99999.0}).Take()},
    {"two preset points", {{0x000B011B, Points(3, {1.5, 2.5})}}, {0x000B011C, Ch(3)}, 0,
     B().DoubleArray({1.5, 2.5}).Take()},
    {"one preset point", {}, {0x000B011B, Points(1, {1.0})}, rtd::kErrPresetCount, {}},
    {"eleven preset points", {}, {0x000B011B, Points(1, std::vector<double>(11, 1.0))}, rtd::kErrPresetCount, {}},
    {"preset count beyond the body", {}, {0x000B011B, Cat(Ch(1), B().I32(3).Double(1).Double(2).Take())},
     kStatusBadArguments, {}},
    {"body too short", {}, {0x000B0100, Ch(1)}, kStatusBadArguments, {}},
    {"body too long", {}, {0x000B011F, Int2(1, 1000)}, kStatusBadArguments, {}},
    {"trigger input round trip", {{0x000B011F, Ch(1009)}}, {0x000B0120, {}}, 0, Ch(1009)},
    {"trigger input out of range", {}, {0x000B011F, Ch(1010)}, rtd::kErrMode, {}},
    {"trigger output out of range", {}, {0x000B011D, Ch(999)}, rtd::kErrMode, {}},
    {"reference channel default", {}, {0x000B0122, {}}, 0, Ch(1)},
    {"reference channel none", {{0x000B0121, Ch(0)}}, {0x000B0122, {}}, 0, Ch(0)},
    {"reference channel 9", {}, {0x000B0121, Ch(9)}, rtd::kErrChannel, {}},
    {"backplane failsafe default", {}, {0x000B0020, {}}, 0, B().Flag(false).Take()},
    {"backplane channel 0", {}, {0x000B060A, Ch(0)}, rtd::kErrChannel, {}},
    {"backplane channel round trip", {{0x000B060A, Ch(8)}}, {0x000B060B, {}}, 0, Ch(8)},
    {"cal mode round trip", {kCalModeOn}, {0x000B0601, {}}, 0, B().Flag(true).Take()},
    {"save outside cal mode", {}, {0x000B0603, Int2(1, 0)}, rtd::kErrNotCalMode, {}},
    {"save set 0 with a wrong password", {kCalModeOn}, {0x000B0603, Int2(0, 1)}, rtd::kErrPassword, {}},
    {"save set 0 with the password", {kCalModeOn}, {0x000B0603, Int2(0, 4251)}, 0, {}},
    {"save a user set without password", {kCalModeOn}, {0x000B0603, Int2(3, 0)}, 0, {}},
    {"save a set the card lacks", {kCalModeOn}, {0x000B0603, Int2(4, 4251)}, rtd::kErrCalSet, {}},
    {"load a set the card lacks", {}, {0x000B0602, Ch(-1)}, rtd::kErrCalSet, {}},
    {"write an unreadable file", {kCalModeOn}, {0x000B0605, Cat(Int2(1, 0), Text("CH1.Gain=x"))},
     rtd::kErrCalData, {}},
    {"load a file that lacks values", {kCalModeOn, {0x000B0605, Cat(Int2(2, 0), Text("Date=1\n"))}},
     {0x000B0602, Ch(2)}, rtd::kErrCalFile, {}},
    {"read proportional gain", {}, {0x000B0607, Int2(1, 1008)}, rtd::kErrConstType, {}},
    {"read a constant of channel 9", {}, {0x000B0607, Int2(9, 1000)}, rtd::kErrChannel, {}},
    {"read a default gain", {}, {0x000B0607, Int2(5, 1000)}, 0, B().Double(1.0).Take()},
    {"write outside cal mode", {}, {0x000B0606, Cat(Int2(1, 1001), B().Double(0.5).Take())},
     rtd::kErrNotCalMode, {}},
    {"due date round trip", {kCalModeOn, {0x000B0606, Cat(Int2(1, 1010), B().Double(20300101).Take())}},
     {0x000B0607, Int2(1, 1010)}, 0, B().Double(20300101).Take()},
    {"raw DAC outside cal mode", {}, {0x000B060C, Int2(1, 5)}, rtd::kErrNotCalMode, {}},
    {"raw DAC held at its range", {kCalModeOn, {0x000B060C, Int2(1, 70000)}}, {0x000B060D, Ch(1)}, 0, Ch(65535)},
    {"gain out of range", {kCalModeOn}, {0x000B0610, Int2(1, 1002)}, rtd::kErrMode, {}},
    {"current gain round trip", {kCalModeOn, {0x000B0612, Int2(2, 1001)}}, {0x000B0613, Ch(2)}, 0, Ch(1001)},
    {"unknown card operation", {}, {0x000B0105, Ch(1)}, kStatusUnsupported, {}},
};

// The fixture holds nothing; it only ties the test body to the Case parameter, and the card is
// created inside the body.
class RtdCardTable : public ::testing::TestWithParam<Case> {};

TEST_P(RtdCardTable, AnswersAsTheCard) {
  const Case& c = GetParam();
  // A new card for each row keeps the rows independent, so the rows that read defaults see the
  // start state whatever ran before them.
  RtdCardModel card;
  for (const Step& s : c.before) {
    // The assertion ends the row at the first failed step, since the final reply would say nothing
    // useful without its preparation. The comparison covers the whole payload, so only operations
    // that answer a bare status fit into before. The opcode is printed in hex to match the table.
    ASSERT_EQ(Payload(0), card.Handle(s.op, s.body).payload) << std::hex << "step 0x" << s.op;
  }
  Reply r = card.Handle(c.call.op, c.call.body);
  // Refusals are checked here as well: an error code travels inside the arguments, so a reply
  // without arguments would be wrong for a refused call too.
  EXPECT_TRUE(r.hasArguments);
  // Comparing complete payloads also catches surplus bytes, for example a refusal that still
  // carried a value after its status.
  EXPECT_EQ(Payload(c.status, c.values), r.payload);
}

// Each row becomes a test of its own, named after its text, so a failure points directly at the
// row and a single row can be run by filter.
INSTANTIATE_TEST_SUITE_P(Operations, RtdCardTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string n = info.param.name;
                           for (char& ch : n) {
                             // Test names may hold only letters, digits and underscores, so
                             // "sensor type CU100" becomes sensor_type_CU100. Two row names that
                             // differ only in spaces or punctuation would end up as the same test
                             // name, which gtest does not accept. The cast matters because isalnum
                             // is undefined for negative char values.
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return n;
                         });

}  // namespace
}  // namespace emu
