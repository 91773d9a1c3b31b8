// The RTD card model in a slot of the emulated mainframe, reached through a
// real loopback connection: the bytes the driver would see.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "tests/emulator/card_emulator.h"
#include "tests/emulator/emu_body.h"
#include "tests/emulator/raw_client.h"
#include "tests/emulator/rtd_card_model.h"

namespace emu {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kSlot = 3;

class RtdCardSocket : public ::testing::Test {
 protected:
  // The test keeps its own pointer to the inserted card, so it can check the model's state
  // directly beside the replies that come over the socket.
  void SetUp() override { emulator.Insert(kSlot, card); }

  std::shared_ptr<RtdCardModel> card = std::make_shared<RtdCardModel>();
  // Port 0 lets the system pick a free port, so the clients must ask the emulator for Port()
  // instead of assuming one.
  CardEmulator emulator{"127.0.0.1", 0};
};

TEST_F(RtdCardSocket, SettingWrittenOverTheWireIsHeldByTheCardAndReadBack) {
  RawClient client(emulator.Address(), emulator.Port());
  auto put = client.Call(kSlot, 0x000B0100, BodyWriter().I32(2).Double(12.5).Take(), 2s);
  EXPECT_EQ(kSlot, put.slot);
  // A reply names its request by the bitwise complement of the opcode.
  EXPECT_EQ(~0x000B0100u, put.preamble.code);
  ASSERT_TRUE(put.arguments);
  EXPECT_EQ(Bytes({0, 0, 0, 0}), *put.arguments);
  // Looking into the model shows that the value was decoded and stored as channel 2's output,
  // before the read back goes through the encoding again.
  EXPECT_EQ(12.5, card->Channel(2).output);

  auto get = client.Call(kSlot, 0x000B0101, BodyWriter().I32(2).Take(), 2s);
  ASSERT_TRUE(get.arguments);
  EXPECT_EQ(BodyWriter().I32(0).Double(12.5).Take(), *get.arguments);
}

TEST_F(RtdCardSocket, RefusalCarriesTheFirmwareCodeAndModuleResetRestoresTheCard) {
  RawClient client(emulator.Address(), emulator.Port());
  auto refused = client.Call(kSlot, 0x000B0102, BodyWriter().I32(9).Flag(true).Take(), 2s);
  ASSERT_TRUE(refused.arguments);
  // The code has its top bit set, so it is a negative i32; on the wire it is the bytes 80 0B 80
  // 02.
  EXPECT_EQ(BodyWriter().I32(static_cast<std::int32_t>(0x800B8002)).Take(), *refused.arguments);

  // The mode is first moved away from 1000, the value expected after the reset; otherwise the last
  // check would pass even if the reset did nothing.
  client.Call(kSlot, 0x000B010D, BodyWriter().I32(1005).Take(), 2s);
  EXPECT_EQ(1005, card->State().mode);
  auto reset = client.Call(kSlot, kOpModuleReset, {}, 2s);
  ASSERT_TRUE(reset.arguments);
  EXPECT_EQ(Bytes({0, 0, 0, 0}), *reset.arguments);
  EXPECT_EQ(1000, card->State().mode);
}

}  // namespace
}  // namespace emu
