// Turns a session's configured slots into open transport sessions: adds an
// entry for each mainframe's own slot 0, opens the connections (port 7117),
// reports slots that could not be reached, opens and closes the card slots,
// and scans a mainframe for its slots when no slot list was configured.
//
// The position of an entry in the list is its index on every transport
// session. No locks: the callers serialise the calls of one driver session.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "access/slot_entry.h"

class LibrarySession;
struct StackSession;

class SlotConnectionManager {
 public:
  // Starts the socket library.
  explicit SlotConnectionManager(LibrarySession& session);
  // Disconnects, then stops the socket library.
  ~SlotConnectionManager();
  SlotConnectionManager(const SlotConnectionManager&) = delete;
  SlotConnectionManager& operator=(const SlotConnectionManager&) = delete;

  // verifyMode 1: no module-type check; 2: a differing type fails;
  // otherwise the reported type replaces the configured one.
  // Every failure leaves the manager disconnected.
  std::int32_t Connect(const std::vector<SlotEntry>& slots, std::int32_t verifyMode,
                       std::int32_t sessionCount);
  // Sends every open request before reading the first reply.
  std::int32_t OpenSlots(const std::vector<std::int32_t>& indexes);
  // Sends every close request before reading the first reply, frees
  // everything; always 0.
  std::int32_t Disconnect();

  // The transport session for 0 <= index < session count, else nullptr.
  StackSession* GetSession(std::int32_t index) const;
  // Positions of the entries of a module type (0: the mainframes' own entries).
  std::vector<std::int32_t> FindSlotsOfType(std::int32_t type) const;
  // Positions of the entries whose type is above 0.
  std::vector<std::int32_t> FindModuleSlots() const;

  std::int32_t SetTimeout(std::int32_t seconds, std::int32_t nanoseconds);
  std::int32_t GetTimeout(std::int32_t* seconds, std::int32_t* nanoseconds) const;
  std::int32_t SetSimulation(bool on);
  bool GetSimulation() const;

  // Scans a mainframe and keeps its card slots (1 to 99) of a module type,
  // any type above 0 for ModuleTypeAnyModule. The scan's status.
  std::int32_t DiscoverSlots(const std::string& host, std::int32_t type,
                             std::vector<SlotEntry>& found);
  // Asks slot after slot of a mainframe for its module type.
  std::int32_t ScanMainframe(const std::string& host, std::vector<SlotEntry>& found);
  // One line per slot: "model:second:serial", the model alone, or "NOT POPULATED".
  std::int32_t InventoryMainframe(const std::string& host, std::vector<std::string>& lines);
  // Every answering slot with its flag byte.
  std::int32_t ScanMainframeFlags(const std::string& host,
                                  std::vector<std::pair<std::int32_t, bool>>& flags);

  std::int32_t GetEntryCount() const;
  SlotEntry GetEntry(std::int32_t position) const;  // throws std::out_of_range
  std::string GetEntryId(std::int32_t position) const;
  SlotEntry GetEntryBySlot(std::int32_t cardNumber) const;
  std::int32_t FindEntryBySlot(std::int32_t cardNumber) const;
  std::int32_t FindChassisIndex(std::int32_t position) const;
  std::int32_t FindLeftNeighbour(std::int32_t position) const;
  std::string GetSlotPrefix(std::int32_t position, bool force) const;
  void DumpSlots() const;

 private:
  std::int32_t BuildEntries(const std::vector<SlotEntry>& slots);
  std::int32_t BuildResources(std::vector<std::string>& resources) const;
  std::int32_t OpenSessions(const std::vector<std::string>& resources);
  std::int32_t VerifyModuleTypes(std::int32_t verifyMode);
  void FreeSessions();

  LibrarySession& session;
  std::vector<SlotEntry> entries;
  std::vector<StackSession*> stackSessions;
  std::int32_t sessionCount = 0;
};
