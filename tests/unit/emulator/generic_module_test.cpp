// The common module operations and the mainframe's own slot, answered
// without a socket in between.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/emulator/generic_module.h"
#include "tests/emulator/mainframe_module.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A missing argument frame fails the calling test without stopping it, so the payload is still
// returned and compared.
Bytes Payload(const emu::Reply& r) {
  EXPECT_TRUE(r.hasArguments);
  return r.payload;
}

// One module serves the whole table, so the order of the rows matters. Open comes first and close
// comes after reset, which is why IsOpen is false at the end while the open, close and reset
// counters each stand at 1. Any row moved behind the close would run on a closed module.
TEST(GenericModule, AnswersEveryCommonOperation) {
  emu::GenericModule m;
  m.SetSerial("SN42", "rev B");
  m.SetModel("qm3300-4251");
  m.SetFlag(0x5A);
  m.SetSelfTest(7, "relay K3 stuck");
  struct Case {
    std::uint32_t opcode;
    Bytes want;
  } cases[] = {
      {emu::kOpModuleOpen, emu::Reply::Status(0).payload},
      {emu::kOpModuleType, emu::Reply::Of(0, emu::BodyWriter().I32(10)).payload},
      {emu::kOpModuleSerial, emu::Reply::Of(0, emu::BodyWriter().Text("SN42").Text("rev B")).payload},
      {emu::kOpModuleModel, emu::Reply::Of(0, emu::BodyWriter().Text("qm3300-4251")).payload},
      {emu::kOpModuleFlag, emu::Reply::Of(0, emu::BodyWriter().U8(0x5A)).payload},
      {emu::kOpErrorCount, emu::Reply::Of(0, emu::BodyWriter().I32(0)).payload},
      {emu::kOpErrorQuery, emu::Reply::Of(0, emu::BodyWriter().I32(0).I32(0)).payload},
      {emu::kOpSelfTest, emu::Reply::Of(0, emu::BodyWriter().I32(7).Text("relay K3 stuck")).payload},
      {emu::kOpModuleReset, emu::Reply::Status(0).payload},
      {emu::kOpModuleClose, emu::Reply::Status(0).payload},
      {0x000B0001, emu::Reply::Status(emu::kStatusUnsupported).payload},  // not a common one
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Payload(m.Handle(c.opcode, {})), c.want) << std::hex << c.opcode;
  }
  EXPECT_EQ(m.OpenCount(), 1);
  EXPECT_EQ(m.CloseCount(), 1);
  EXPECT_EQ(m.ResetCount(), 1);
  EXPECT_FALSE(m.IsOpen());
}

// Count leaves the list alone, while query takes one entry off it. With 0x800B8005 and 0x800B8001
// pushed, count gives 2, and the query gives the values 1 and 0x800B8005 and leaves only
// 0x800B8001, which the reset then drops.
TEST(GenericModule, ErrorListIsCountedAndHandedOutOldestFirst) {
  emu::GenericModule m;
  m.PushError(static_cast<std::int32_t>(0x800B8005));
  m.PushError(static_cast<std::int32_t>(0x800B8001));
  EXPECT_EQ(Payload(m.Handle(emu::kOpErrorCount, {})),
            emu::Reply::Of(0, emu::BodyWriter().I32(2)).payload);
  const Bytes any = {0xFF};
  EXPECT_EQ(Payload(m.Handle(emu::kOpErrorQuery, any)),
            emu::Reply::Of(0, emu::BodyWriter().I32(1).I32(static_cast<std::int32_t>(0x800B8005))).payload);
  EXPECT_EQ(m.Errors(), (std::vector<std::int32_t>{static_cast<std::int32_t>(0x800B8001)}));
  m.Handle(emu::kOpModuleReset, {});
  EXPECT_TRUE(m.Errors().empty());
}

class CountingCard : public emu::GenericModule {
 public:
  int resets = 0;

 protected:
  // Returning nullopt means the card does not know the operation, and Handle then answers with the
  // unsupported status, as the 0x000B0110 call shows.
  std::optional<emu::Reply> HandleCardOperation(std::uint32_t opcode, emu::BodyReader& args) override {
    if (opcode != 0x000B0109) return std::nullopt;
    std::int32_t a = args.I32();
    std::int32_t b = args.I32();
    // Both values are read before the check, so one test covers a body that ends too early in
    // either of them. The two-byte body {0, 0} cannot fill even the first 32-bit value and gives
    // the bad-arguments status, while 1 and 2 give 3.
    if (!args.Ok()) return emu::Reply::Status(emu::kStatusBadArguments);
    return emu::Reply::Of(0, emu::BodyWriter().I32(a + b));
  }
  void OnReset() override { ++resets; }
};

TEST(GenericModule, CardHookGetsTheArgumentsAndTheReset) {
  CountingCard card;
  EXPECT_EQ(Payload(card.Handle(0x000B0109, emu::BodyWriter().I32(1).I32(2).Take())),
            emu::Reply::Of(0, emu::BodyWriter().I32(3)).payload);
  EXPECT_EQ(Payload(card.Handle(0x000B0109, {0, 0})),
            emu::Reply::Status(emu::kStatusBadArguments).payload);
  EXPECT_EQ(Payload(card.Handle(0x000B0110, {})), emu::Reply::Status(emu::kStatusUnsupported).payload);
  // Reset is a common operation that does not go through HandleCardOperation, so a card learns of
  // it through OnReset.
  card.Handle(emu::kOpModuleReset, {});
  EXPECT_EQ(card.resets, 1);
}

// The mainframe answers type 0, where the generic module answers 10 by default, and it still takes
// the common open operation.
TEST(MainframeModule, IsTypeZeroAndAnswersFirmwareAndModel) {
  emu::MainframeModule m;
  m.SetFirmware("2.4.1");
  m.SetMainframeModel("LAN-8");
  EXPECT_EQ(Payload(m.Handle(emu::kOpModuleType, {})), emu::Reply::Of(0, emu::BodyWriter().I32(0)).payload);
  EXPECT_EQ(Payload(m.Handle(emu::kOpMainframeFirmware, {})),
            emu::Reply::Of(0, emu::BodyWriter().Text("2.4.1")).payload);
  EXPECT_EQ(Payload(m.Handle(emu::kOpMainframeModel, {})),
            emu::Reply::Of(0, emu::BodyWriter().Text("LAN-8")).payload);
  EXPECT_EQ(Payload(m.Handle(emu::kOpModuleOpen, {})), emu::Reply::Status(0).payload);
}

}  // namespace
