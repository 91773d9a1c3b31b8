// Slot discovery: scanning emulated mainframes with populated and empty slots,
// and Initialize building its slot list from the scan when no slots= is given.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "access/error_queue.h"
#include "access/library_session.h"
#include "access/slot_connection_manager.h"
#include "access/slot_entry.h"
#include "access/stack.h"
#include "access/status_codes.h"
#include "tests/emulator/card_emulator.h"
#include "tests/emulator/emu_body.h"

namespace {

constexpr std::int32_t kRtd = 10;
constexpr std::int32_t kOther = 7;

std::shared_ptr<emu::GenericModule> Card(std::int32_t type) {
  return std::make_shared<emu::GenericModule>(type);
}

std::string Resource(const emu::CardEmulator& e) { return "TCPIP0::" + e.Address() + "::INSTR"; }

// Reducing the entries to one vector lets a single comparison check count, order and values
// together.
std::vector<std::int32_t> CardNumbers(const std::vector<SlotEntry>& slots) {
  std::vector<std::int32_t> numbers;
  for (const SlotEntry& s : slots) numbers.push_back(s.slot);
  return numbers;
}

std::vector<std::int32_t> Types(const std::vector<SlotEntry>& slots) {
  std::vector<std::int32_t> types;
  for (const SlotEntry& s : slots) types.push_back(s.type);
  return types;
}

TEST(SlotDiscovery, ScanListsSlotsUpToTheEndMark) {
  auto mainframe = emu::CardEmulator::OnRandomLoopback();
  mainframe->Insert(1, Card(kRtd));
  mainframe->Insert(2, Card(kOther));
  mainframe->Insert(4, Card(kRtd));  // slot 3 stays empty
  LibrarySession session;
  SlotConnectionManager& manager = *session.slotManager;

  std::vector<SlotEntry> scanned;
  ASSERT_EQ(manager.ScanMainframe(mainframe->Address(), scanned), kSuccess);
  // The scan starts with slot 0, the mainframe itself, keeps the empty slot 3 in the list and
  // stops after slot 4, the last one populated.
  EXPECT_EQ(CardNumbers(scanned), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(Types(scanned), (std::vector<std::int32_t>{0, kRtd, kOther, emu::kEmptySlotType, kRtd}));
  for (const SlotEntry& s : scanned) EXPECT_EQ(s.ipAddr, mainframe->Address());

  const struct {
    std::int32_t type;
    std::vector<std::int32_t> slots;
  } filters[] = {
      {kRtd, {1, 4}},
      {kOther, {2}},
      {ModuleTypeAnyModule, {1, 2, 4}},
      {3, {}},
  };
  // Unlike the scan, DiscoverSlots leaves out the mainframe and the empty slot, even for
  // ModuleTypeAnyModule. In the last filter 3 is a type and not a slot: no card has it, and the
  // call still succeeds with an empty list.
  for (const auto& f : filters) {
    std::vector<SlotEntry> found;
    EXPECT_EQ(manager.DiscoverSlots(mainframe->Address(), f.type, found), kSuccess);
    EXPECT_EQ(CardNumbers(found), f.slots) << f.type;
  }
  // Scans leave the manager's own connection state alone.
  EXPECT_EQ(manager.GetEntryCount(), 0);
}

// A warning in a slot's module-type reply is not a failure: the slot is listed with
// its type and the scan goes on, so Initialize finds the card behind it.
TEST(SlotDiscovery, WarningInATypeReplyLetsTheScanGoOn) {
  constexpr std::int32_t kWarning = 0x000B8005;
  auto mainframe = emu::CardEmulator::OnRandomLoopback();
  mainframe->Insert(1, Card(kRtd));
  mainframe->Insert(2, Card(kOther));
  LibrarySession session;
  // The reply stands in for slot 1's own answer and holds the same type, so the warning is the
  // only difference.
  mainframe->Script(emu::kOpModuleType, emu::Reply::Of(kWarning, emu::BodyWriter().I32(kRtd)), 1, 1);
  std::vector<SlotEntry> scanned;
  EXPECT_EQ(session.slotManager->ScanMainframe(mainframe->Address(), scanned), kSuccess);
  EXPECT_EQ(CardNumbers(scanned), (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(Types(scanned), (std::vector<std::int32_t>{0, kRtd, kOther}));

  // Initialize runs a scan of its own, so the warning is scripted again for it.
  mainframe->Script(emu::kOpModuleType, emu::Reply::Of(kWarning, emu::BodyWriter().I32(kRtd)), 1, 1);
  std::vector<SlotEntry> slots;
  EXPECT_EQ(session.Initialize(kRtd, Resource(*mainframe), "", slots, false), kSuccess);
  // Slot 2 is scanned too but holds another type than the kRtd asked for, so only card 1 is
  // listed.
  EXPECT_EQ(CardNumbers(slots), std::vector<std::int32_t>{1});
}

TEST(SlotDiscovery, SlotsAbove99AreNotCards) {
  auto mainframe = emu::CardEmulator::OnRandomLoopback();
  mainframe->Insert(99, Card(kRtd));
  mainframe->Insert(100, Card(kRtd));
  LibrarySession session;
  std::vector<SlotEntry> scanned, found;
  ASSERT_EQ(session.slotManager->ScanMainframe(mainframe->Address(), scanned), kSuccess);
  // The scan does not stop at 99: slots 0 to 100 make 101 entries.
  EXPECT_EQ(scanned.size(), 101u);
  ASSERT_EQ(session.slotManager->DiscoverSlots(mainframe->Address(), kRtd, found), kSuccess);
  // Slot 100 holds a matching card but is left out. Card numbers grow by 100 per mainframe, so 100
  // and above would run into the numbers of the next one.
  EXPECT_EQ(CardNumbers(found), std::vector<std::int32_t>{99});
}

TEST(SlotDiscovery, InitializeWithoutSlotListScansEveryMainframe) {
  auto first = emu::CardEmulator::OnRandomLoopback();
  auto second = emu::CardEmulator::OnRandomLoopback();
  first->Insert(1, Card(kRtd));
  first->Insert(3, Card(kOther));
  first->Insert(4, Card(kRtd));
  second->Insert(2, Card(kRtd));
  LibrarySession session;
  std::vector<SlotEntry> slots;
  ASSERT_EQ(session.Initialize(kRtd, Resource(*first) + "," + Resource(*second), "", slots, false), kSuccess);
  // Slot 3 of the first mainframe is dropped for its type. Slot 2 of the second becomes 100 + 2 =
  // 102, so the numbers stay distinct across mainframes.
  EXPECT_EQ(CardNumbers(slots), (std::vector<std::int32_t>{1, 4, 102}));
  EXPECT_EQ(slots[2].ipAddr, second->Address());
  EXPECT_EQ(Types(slots), (std::vector<std::int32_t>{kRtd, kRtd, kRtd}));

  // The discovered list connects like a configured one.
  ASSERT_EQ(session.slotManager->Connect(slots, 1, 1), kSuccess);
  // The entries are card 1, first mainframe, card 4, card 102, second mainframe, which puts the
  // mainframes at 1 and 4.
  EXPECT_EQ(session.slotManager->FindSlotsOfType(ModuleTypeMainframe), (std::vector<std::int32_t>{1, 4}));
  EXPECT_EQ(session.slotManager->Disconnect(), kSuccess);
}

TEST(SlotDiscovery, InitializeFailures) {
  auto empty = emu::CardEmulator::OnRandomLoopback();
  // The mainframe answers but holds only a card of another type, so the scan works and the
  // filtered list ends up empty.
  empty->Insert(1, Card(kOther));
  std::string refusing;
  {
    auto gone = emu::CardEmulator::OnRandomLoopback();
    refusing = gone->Address();
  }
  // Only the empty result leaves a record. A mainframe that cannot be reached returns the stack's
  // own status with an empty queue, whereas Connect turns the same failures into kLibCannotConnect
  // with a record per entry.
  const struct {
    std::string resource;
    std::int32_t status;
    const char* recorded;
  } cases[] = {
      {Resource(*empty), kLibCannotConnect, "No slots to connect to"},
      {"TCPIP0::" + refusing + "::INSTR", StackErrConnectionRefused, nullptr},
      {"TCPIP0::nohost.invalid::INSTR", StackErrInvalidAddress, nullptr},
  };
  for (const auto& c : cases) {
    // A new session for each case starts with an empty error queue, so the record counts need no
    // clearing.
    LibrarySession session;
    std::vector<SlotEntry> slots;
    EXPECT_EQ(session.Initialize(kRtd, c.resource, "", slots, false), c.status) << c.resource;
    EXPECT_TRUE(slots.empty());
    const auto& records = session.errorQueue->Records();
    if (c.recorded == nullptr) {
      EXPECT_TRUE(records.empty());
    } else {
      ASSERT_EQ(records.size(), 1u);
      EXPECT_EQ(records.front().args[0], c.recorded);
    }
  }
}

}  // namespace

namespace {

TEST(SlotDiscovery, InventoryAndFlagsOfEverySlot) {
  auto mainframe = emu::CardEmulator::OnRandomLoopback();
  auto card = Card(kRtd);
  card->SetModel("qm3300-4251");
  card->SetSerial("S123", "rev2");
  card->SetFlag(1);
  auto bare = Card(kOther);
  bare->SetModel("other");
  mainframe->Insert(1, card);
  mainframe->Insert(3, bare);
  LibrarySession session;

  std::vector<std::string> lines;
  ASSERT_EQ(session.slotManager->InventoryMainframe(mainframe->Address(), lines), kSuccess);
  // The inventory has a fixed length, one line for each slot from 0 to 254, so the line index is
  // the slot number. Empty slots keep their place with a fixed text.
  ASSERT_EQ(lines.size(), 255u);
  // The line puts the revision before the serial number, the reverse of the order in which
  // SetSerial takes them.
  EXPECT_EQ(lines[1], "qm3300-4251:rev2:S123");
  EXPECT_EQ(lines[2], "NOT POPULATED");
  EXPECT_EQ(lines[3], "other");  // no serial texts: the model alone
  EXPECT_EQ(lines[254], "NOT POPULATED");

  std::vector<std::pair<std::int32_t, bool>> flags;
  ASSERT_EQ(session.slotManager->ScanMainframeFlags(mainframe->Address(), flags), kSuccess);
  // Unlike the inventory, the flag scan leaves out empty slots, so each flag is paired with its
  // slot number: 0, 1 and 3, without 2.
  EXPECT_EQ(flags, (std::vector<std::pair<std::int32_t, bool>>{{0, false}, {1, true}, {3, false}}));
}

}  // namespace
