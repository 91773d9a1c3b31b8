// A live card at the wire level: the module life cycle, the mainframe's own
// slot and the card's first operation, through a bare frame client.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/hil/hil_fixture.h"

namespace {

using hil::HilTest;

// One exchange: the reply's status and a reader over the values after it.
struct Answer {
  std::int32_t status = 0;  // a reply without arguments reads as success
  std::vector<std::uint8_t> bytes;
  emu::BodyReader rest{nullptr, 0};
};

std::unique_ptr<Answer> Ask(emu::RawClient& c, std::uint8_t slot, std::uint32_t op) {
  auto a = std::make_unique<Answer>();
  auto r = c.Call(slot, op);
  if (r.arguments) a->bytes = *r.arguments;
  a->rest = emu::BodyReader(a->bytes);
  if (r.arguments) a->status = a->rest.I32();
  return a;
}

TEST_F(HilTest, CardOpensReportsItsTypeAndCloses) {
  emu::RawClient c = Connect();
  EXPECT_EQ(Ask(c, Slot(), emu::kOpModuleOpen)->status, 0);
  auto type = Ask(c, Slot(), emu::kOpModuleType);
  EXPECT_EQ(type->status, 0);
  EXPECT_EQ(type->rest.I32(), emu::kRtdModuleType);
  EXPECT_EQ(Ask(c, Slot(), emu::kOpModuleClose)->status, 0);
}

TEST_F(HilTest, MainframeSlotIsTypeZeroAndNamesItself) {
  emu::RawClient c = Connect();
  auto type = Ask(c, 0, emu::kOpModuleType);
  EXPECT_EQ(type->status, 0);
  EXPECT_EQ(type->rest.I32(), 0);
  for (std::uint32_t op : {emu::kOpMainframeFirmware, emu::kOpMainframeModel}) {
    auto a = Ask(c, 0, op);
    EXPECT_EQ(a->status, 0) << std::hex << op;
    std::string text = a->rest.Text();
    EXPECT_TRUE(a->rest.Ok()) << std::hex << op;
    EXPECT_FALSE(text.empty()) << std::hex << op;
  }
}

TEST_F(HilTest, OpenCardAnswersItsChannelCountAndErrorPoll) {
  emu::RawClient c = Connect();
  ASSERT_EQ(Ask(c, Slot(), emu::kOpModuleOpen)->status, 0);
  auto count = Ask(c, Slot(), 0x000B0001);  // channel count
  EXPECT_EQ(count->status, 0);
  EXPECT_GE(count->rest.I32(), 1);
  auto errors = Ask(c, Slot(), emu::kOpErrorCount);
  EXPECT_EQ(errors->status, 0);
  EXPECT_GE(errors->rest.I32(), 0);
  EXPECT_EQ(Ask(c, Slot(), emu::kOpModuleClose)->status, 0);
}

TEST_F(HilTest, ScanFindsTheCardsSlot) {
  emu::RawClient c = Connect();
  std::optional<std::uint8_t> found = hil::FindRtdSlot(c);
  ASSERT_TRUE(found);
  // The configured slot holds an RTD card too; with one card they agree.
  if (Emulator()) EXPECT_EQ(*found, Slot());
}

TEST(HilAddress, ParsesHostAndOptionalSlot) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    int slot;  // 0: none
  } cases[] = {
      {"10.0.0.5", true, "10.0.0.5", 0},   {"mainframe-7:4", true, "mainframe-7", 4},
      {"10.0.0.5:255", true, "10.0.0.5", 255}, {"10.0.0.5:0", false, "", 0},
      {"10.0.0.5:256", false, "", 0},      {"10.0.0.5:", false, "", 0},
      {":3", false, "", 0},                {"a b:3", false, "", 0},
      {"10.0.0.5:3x", false, "", 0},
  };
  for (const auto& k : cases) {
    auto a = hil::ParseCardAddress(k.text);
    ASSERT_EQ(a.has_value(), k.ok) << k.text;
    if (!a) continue;
    EXPECT_EQ(a->host, k.host) << k.text;
    EXPECT_EQ(a->slot.value_or(0), k.slot) << k.text;
  }
}

}  // namespace
