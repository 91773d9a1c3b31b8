/*
 * Manages the transport sessions to the slots of one or more mainframes. Connect turns a slot list
 * into entries, the entries into resource texts and those into sessions, then checks the module
 * types; Disconnect undoes all of it. The position of an entry doubles as its index in the
 * sessions, so lookups return positions and requests take them. The mainframe scans open
 * short-lived sessions of their own and leave the entries alone. Transport results and card
 * statuses are separate values and are checked separately.
 */
#include "access/slot_connection_manager.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "access/error_queue.h"
#include "access/error_table.h"
#include "access/library_session.h"
#include "access/log_file.h"
#include "access/parse_strings.h"
#include "access/stack.h"
#include "access/status_codes.h"

namespace {

constexpr std::int32_t kPort = 7117;
// Limits the whole "host port slot" text, not just the host name; 127 characters still pass in
// BuildResources.
constexpr std::size_t kMaxResourceLength = 127;
constexpr std::int32_t kMaxSessions = 5;
constexpr std::int32_t kCardsPerMainframe = 100;
constexpr StackTimeout kSessionTimeout = {25, 0};
// Scans ask slot after slot with a short time-out.
constexpr StackTimeout kScanTimeout = {5, 0};
constexpr std::int32_t kScanSlots = 255;
constexpr std::int32_t kHighestCardSlot = 99;
constexpr char kNotPopulated[] = "NOT POPULATED";

// The three resource lists of one StackOpenSession, freed with it.
struct StackResourceLists {
  StackResourceList requested;
  StackResourceList opened;
  StackResourceList failed;

  StackResourceLists() {
    StackInitList(&requested);
    StackInitList(&opened);
    StackInitList(&failed);
  }
  ~StackResourceLists() {
    StackFreeResourceList(&requested);
    StackFreeResourceList(&opened);
    StackFreeResourceList(&failed);
  }
  // A copy would free the same three lists again in its own destructor.
  StackResourceLists(const StackResourceLists&) = delete;
  StackResourceLists& operator=(const StackResourceLists&) = delete;

  bool Request(const std::string& text) { return StackNewResource(&requested, text.c_str()) != nullptr; }
};

// A short-lived transport session of a scan, freed with it.
struct ScanSession {
  StackSession* stack = nullptr;
  StackResourceLists lists;

  ScanSession() = default;
  // The destructor body runs before the members are destroyed, so the session is freed first and
  // the resource lists after it.
  ~ScanSession() {
    if (stack != nullptr) StackFreeSession(stack);
  }
  ScanSession(const ScanSession&) = delete;
  ScanSession& operator=(const ScanSession&) = delete;

  // Opens slots 0 to 254 of the host on one shared connection. 0, or the
  // failure when no slot opened.
  std::int32_t Open(const std::string& host) {
    for (std::int32_t slot = 0; slot < kScanSlots; ++slot) {
      if (!lists.Request(host + " " + IntToString(kPort) + " " + IntToString(slot))) {
        return StackErrInvalidAddress;
      }
    }
    const std::int32_t status = StackOpenSession(&stack, 0, &lists.requested, &lists.opened, &lists.failed);
    if (status < 0) return status;
    StackSetTimeout(stack, &kScanTimeout);
    // Stays in force when the transport reports neither an opened nor a failed slot, so that Open
    // still returns an error then. Otherwise the last failed slot decides, and its status counts
    // only when nothing opened.
    std::int32_t lastFailure = StackErrInternal;
    for (StackResource* failed = StackFirstResource(&lists.failed); failed != nullptr;
         failed = StackNextResource(failed)) {
      lastFailure = failed->status;
    }
    StackFreeResourceList(&lists.failed);
    return StackFirstResource(&lists.opened) == nullptr ? lastFailure : kSuccess;
  }

  // The opened slots in order (the index of a slot is its number).
  std::vector<std::int32_t> OpenedSlots() {
    std::vector<std::int32_t> slots;
    for (StackResource* opened = StackFirstResource(&lists.opened); opened != nullptr;
         opened = StackNextResource(opened)) {
      slots.push_back(opened->index);
    }
    return slots;
  }

  // Sends one request without arguments to every slot.
  std::int32_t SendToAll(const std::vector<std::int32_t>& slots, std::int32_t opcode) {
    for (const std::int32_t slot : slots) {
      const std::int32_t sent = StackSendRequest(stack, slot, opcode, "");
      if (sent < 0) return sent;
      // Sending has to give exactly 0. A positive result is neither a transport failure nor a
      // success, so it is mapped to an error code, as it is wherever this class checks what a send
      // returned.
      if (sent != 0) return StackErrArgumentMismatch;
    }
    return kSuccess;
  }
};

// A text that a reply's "%a1" item allocated, taken over and freed.
std::string TakeText(std::int32_t count, char* bytes) {
  std::string text;
  if (bytes != nullptr && count > 0) {
    text.assign(bytes, static_cast<std::size_t>(count));
    // The count may include a terminator and padding: the four bytes 'A', 'B', 0, 0 become "AB".
    // Without a zero byte find gives npos, for which erase would throw; std::min turns that into
    // the text's size, and nothing is cut.
    text.erase(std::min(text.find('\0'), text.size()));
  }
  // Runs outside the test above, so an array that came with a count of 0 is released as well.
  StackFreeArray(bytes);
  return text;
}

// Reads a reply whose body is a status and one text ("%4 %a1").
std::int32_t ReceiveText(StackSession* stack, std::int32_t slot, std::int32_t opcode,
                         std::int32_t& status, std::string& text) {
  std::int32_t count = 0;
  char* bytes = nullptr;
  status = 0;
  // The transport takes the slot by address, so it gets a copy and the caller's number stays as it
  // was.
  std::int32_t from = slot;
  const std::int32_t read =
      StackReceiveReply(stack, &from, StackReplyCode(opcode), "%4 %a1", &status, &count, &bytes);
  // Done before the result is examined, so that an array allocated by a reply that failed later on
  // is not leaked.
  text = TakeText(count, bytes);
  if (read < 0) return read;
  // The format has three targets: status, count and bytes. Both 0 and 3 are accepted; another
  // positive result is treated as a reply of the wrong shape. The card's own status is not judged
  // here, so callers must test it as well as the return value.
  if (read != 0 && read != 3) return StackErrArgumentMismatch;
  return kSuccess;
}

// Reads the serial reply ("%4 %a1 %a1"): status, serial text, second text.
std::int32_t ReceiveSerial(StackSession* stack, std::int32_t slot, std::int32_t& status,
                           std::string& serial, std::string& second) {
  std::int32_t serialCount = 0;
  std::int32_t secondCount = 0;
  char* serialBytes = nullptr;
  char* secondBytes = nullptr;
  status = 0;
  std::int32_t from = slot;
  const std::int32_t read = StackReceiveReply(stack, &from, StackReplyCode(OpModuleSerial),
                                              "%4 %a1 %a1", &status, &serialCount, &serialBytes,
                                              &secondCount, &secondBytes);
  serial = TakeText(serialCount, serialBytes);
  second = TakeText(secondCount, secondBytes);
  if (read < 0) return read;
  if (read != 0 && read != 5) return StackErrArgumentMismatch;
  return kSuccess;
}

// Every entry answers the module-type request with status and type. The result is
// the transport's code or the card's status: only a negative one is a failure, a
// warning comes with a type as good as any.
std::int32_t QueryModuleType(StackSession* session, std::int32_t index, std::int32_t& type) {
  std::int32_t status = 0;
  // Set before the exchange, so a caller that gets an early error sees -1 and not an older type.
  type = -1;
  const std::int32_t sent = StackSendRequest(session, index, OpModuleType, "");
  if (sent < 0) return sent;
  if (sent != 0) return StackErrArgumentMismatch;
  std::int32_t from = index;
  const std::int32_t read =
      StackReceiveReply(session, &from, StackReplyCode(OpModuleType), "%4 %4", &status, &type);
  if (read < 0) return read;
  if (read != 0 && read != 2) return StackErrArgumentMismatch;
  return status;
}

}  // namespace

SlotConnectionManager::SlotConnectionManager(LibrarySession& owner) : session(owner) {
  StackStartup();
}

// Disconnect still talks to the cards, so it has to come before the cleanup that balances the
// constructor's StackStartup.
SlotConnectionManager::~SlotConnectionManager() {
  Disconnect();
  StackCleanup();
}

// Runs its steps in order, each only if the ones before it gave kSuccess. An error at any step
// ends in Disconnect, so a failed call leaves neither sessions nor entries behind. count is the
// number of parallel transport sessions, each of which covers all entries.
std::int32_t SlotConnectionManager::Connect(const std::vector<SlotEntry>& slots,
                                            std::int32_t verifyMode, std::int32_t count) {
  if (slots.empty()) {
    // The status is taken before Disconnect so that the caller gets the queued error and not the
    // success that Disconnect returns. An earlier connection is closed here too.
    const std::int32_t status =
        session.errorQueue->SetError(kLibIoError, "No slots specified", "", "", "", "");
    Disconnect();
    return status;
  }
  // Sessions of an earlier Connect would be lost when the array is made anew.
  FreeSessions();

  std::vector<std::string> resources;
  std::int32_t status = BuildEntries(slots);
  if (status == kSuccess) status = BuildResources(resources);
  // Valid counts are 1 to 5. This test runs even after a failed build step, and its code then
  // replaces the earlier one.
  if (count < 1 || count > kMaxSessions) {
    sessionCount = 0;
    status = kLibNullPointer;
  } else {
    // Null marks a session not yet opened, which Disconnect and FreeSessions skip. sessionCount
    // must match the size of this array, because GetSession checks its index against the count
    // alone.
    stackSessions.assign(static_cast<std::size_t>(count), nullptr);
    sessionCount = count;
  }
  if (status == kSuccess) status = OpenSessions(resources);
  // Mode 1 skips the check, mode 2 demands the configured types, and other modes adopt what the
  // cards report. Simulated sessions are not asked at all.
  if (status == kSuccess && verifyMode != 1 && !session.options->simulateAtInit) {
    status = VerifyModuleTypes(verifyMode);
  }
  if (status != kSuccess) Disconnect();
  return status;
}

// Fills the entries in the order that fixes their transport indexes. Slots 3 and 5 of host A
// followed by slot 101 of host B give A 3, A mainframe, A 5, B 101, B mainframe. A slot 0 entry is
// not stored itself: with the mainframe type it only brings in its host's own entry, with another
// type it is an error.
std::int32_t SlotConnectionManager::BuildEntries(const std::vector<SlotEntry>& slots) {
  std::set<std::string> hostsSeen;
  for (const SlotEntry& entry : slots) {
    std::int32_t status = kSuccess;
    if (entry.slot != 0) {
      entries.push_back(entry);
    } else if (entry.type != ModuleTypeMainframe) {
      status = kLibSlotZero;
    }
    // Each mainframe's own slot follows the first entry of its host.
    if (hostsSeen.insert(entry.ipAddr).second) entries.emplace_back(entry.ipAddr);
    if (status != kSuccess) return status;
  }
  return kSuccess;
}

// Makes exactly one text per entry in the same order, which keeps resource index and entry
// position equal.
std::int32_t SlotConnectionManager::BuildResources(std::vector<std::string>& resources) const {
  for (const SlotEntry& entry : entries) {
    // The remainder strips the mainframe part of a card number: card 203 addresses slot 3, giving
    // "host 7117 3".
    std::string text = entry.ipAddr + " " + IntToString(kPort) + " " +
                       IntToString(entry.slot % kCardsPerMainframe);
    if (text.size() > kMaxResourceLength) return kLibResourceTooLong;
    resources.push_back(std::move(text));
  }
  return kSuccess;
}

// Opens each session on the complete resource list. Slots that could not be reached are queued as
// errors one by one, and the last such error becomes the result, even if a later session opens
// without trouble.
std::int32_t SlotConnectionManager::OpenSessions(const std::vector<std::string>& resources) {
  const bool simulated = session.options->simulateAtInit;
  const std::int32_t flags = simulated
      ? (StackFlagNoResources | StackFlagSimulate | StackFlagKeepReading)
      : StackFlagKeepReading;
  std::int32_t status = kSuccess;
  for (StackSession*& stack : stackSessions) {
    StackResourceLists lists;
    for (const std::string& text : resources) {
      // A missing resource would shift every later index.
      if (!lists.Request(text)) return StackErrNoMemory;
    }
    const std::int32_t opened = StackOpenSession(&stack, flags, &lists.requested, &lists.opened,
                                                 &lists.failed);
    if (opened < 0) {
      status = opened;
      // The remaining sessions are still tried; the stored failure makes Connect take all of them
      // down afterwards.
      continue;
    }
    for (StackResource* failed = StackFirstResource(&lists.failed); failed != nullptr;
         failed = StackNextResource(failed)) {
      status = session.errorQueue->SetError(kLibCannotConnect, LookupErrorMessage(failed->status),
                                            IntToString(failed->index), "", "", "");
    }
  }
  // The normal time-out is applied only once all the sessions are open; its result then becomes
  // that of the whole step.
  if (status == kSuccess) status = SetTimeout(kSessionTimeout.seconds, kSessionTimeout.nanoseconds);
  return status;
}

// Asks through session 0 alone, since the sessions share one resource list. The loop covers the
// mainframe entries as well as the cards, and stops at the first failure or mismatch.
std::int32_t SlotConnectionManager::VerifyModuleTypes(std::int32_t verifyMode) {
  StackSession* stack = GetSession(0);
  for (std::size_t index = 0; index < entries.size(); ++index) {
    std::int32_t type = -1;
    const std::int32_t status = QueryModuleType(stack, static_cast<std::int32_t>(index), type);
    // Only negative values stop the check; a positive card status is a warning and its type is
    // used.
    if (status < 0) return status;
    if (verifyMode == 2) {
      if (type != entries[index].type) return kLibModuleNotAtSlot;
    } else {
      entries[index].type = type;
    }
  }
  return kSuccess;
}

// Takes entry positions, not card numbers. All requests go out before the first reply is read, so
// the cards can work at the same time instead of one after another. A failure does not end either
// loop: the other slots still get their request and have their reply read, and the last failure
// seen is returned.
std::int32_t SlotConnectionManager::OpenSlots(const std::vector<std::int32_t>& indexes) {
  StackSession* stack = GetSession(0);
  std::int32_t result = kSuccess;
  for (const std::int32_t index : indexes) {
    const std::int32_t sent = StackSendRequest(stack, index, OpModuleOpen, "");
    if (sent < 0) result = sent;
    if (sent > 0) result = StackErrArgumentMismatch;
  }
  for (const std::int32_t index : indexes) {
    std::int32_t status = 0;
    std::int32_t from = index;
    const std::int32_t read =
        StackReceiveReply(stack, &from, StackReplyCode(OpModuleOpen), "%4", &status);
    if (read < 0) {
      result = read;
    } else if (read != 0 && read != 1) {
      result = StackErrArgumentMismatch;
    } else if (status < 0) {
      result = status;
    }
  }
  return result;
}

// Can be called at any time and repeatedly: once the sessions and entries are gone, the loops have
// nothing to do. Errors from closing are dropped, so the result is always kSuccess.
std::int32_t SlotConnectionManager::Disconnect() {
  const auto count = static_cast<std::int32_t>(entries.size());
  for (StackSession* stack : stackSessions) {
    if (stack == nullptr) continue;
    bool unanswered = false;
    for (std::int32_t index = 0; index < count; ++index) {
      // Asked before this index gets its close request, which would itself be waiting for a reply.
      // Once one index is found unanswered the rest are not asked, but each still gets its close.
      unanswered = unanswered || StackIndexUnanswered(stack, index);
      StackSendRequest(stack, index, OpModuleClose, "");
    }
    // After an exchange that got no reply, the close replies are not awaited: their
    // status is not used, and a card that went silent would hold the caller for a
    // second time-out (a failed Initialize closes at once after its own).
    if (unanswered) {
      // No receive follows on this path, so the queued close requests are flushed before the
      // session is freed.
      StackFlush(stack);
      continue;
    }
    for (std::int32_t index = 0; index < count; ++index) {
      std::int32_t status = 0;
      std::int32_t from = index;
      const std::int32_t read =
          StackReceiveReply(stack, &from, StackReplyCode(OpModuleClose), "%4", &status);
      // A mainframe that went silent would cost a full time-out per slot.
      if (read == StackErrTimeout) break;
    }
  }
  // Comes after the closing loop, which needs live sessions. The entries go as well, so positions
  // obtained earlier are no longer valid.
  FreeSessions();
  entries.clear();
  return kSuccess;
}

// Leaves the entries alone, unlike Disconnect. Clearing the count together with the array makes
// GetSession return null instead of a freed session.
void SlotConnectionManager::FreeSessions() {
  for (StackSession* stack : stackSessions) {
    if (stack != nullptr) StackFreeSession(stack);
  }
  stackSessions.clear();
  sessionCount = 0;
}

StackSession* SlotConnectionManager::GetSession(std::int32_t index) const {
  if (index < 0 || index >= sessionCount) return nullptr;
  return stackSessions[static_cast<std::size_t>(index)];
}

// Returns positions in the entry list, which can be passed on as transport indexes, for example to
// OpenSlots; the card number has to be read from the entry.
std::vector<std::int32_t> SlotConnectionManager::FindSlotsOfType(std::int32_t type) const {
  std::vector<std::int32_t> found;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].type == type) found.push_back(static_cast<std::int32_t>(i));
  }
  return found;
}

std::vector<std::int32_t> SlotConnectionManager::FindModuleSlots() const {
  std::vector<std::int32_t> found;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Leaves out types of 0 and below, among them the -1 of a type that is not known.
    if (entries[i].type > 0) found.push_back(static_cast<std::int32_t>(i));
  }
  return found;
}

std::int32_t SlotConnectionManager::SetTimeout(std::int32_t seconds, std::int32_t nanoseconds) {
  const StackTimeout timeout = {seconds, nanoseconds};
  std::int32_t result = kSuccess;
  for (std::int32_t i = 0; i < sessionCount; ++i) result = StackSetTimeout(GetSession(i), &timeout);
  return result;
}

// Reads session 0 as representative, because SetTimeout gives the same value to all of them. The
// outputs are written only on success.
std::int32_t SlotConnectionManager::GetTimeout(std::int32_t* seconds,
                                               std::int32_t* nanoseconds) const {
  if (seconds == nullptr || nanoseconds == nullptr) return kLibNullPointer;
  StackSession* stack = GetSession(0);
  if (stack == nullptr) return StackErrInvalidSession;
  StackTimeout timeout = {0, 0};
  StackGetTimeout(stack, &timeout);
  *seconds = timeout.seconds;
  *nanoseconds = timeout.nanoseconds;
  return kSuccess;
}

// Switches the same flag that OpenSessions sets for a simulated start, on all sessions alike,
// which is why GetSimulation can look at the first one only.
std::int32_t SlotConnectionManager::SetSimulation(bool on) {
  std::int32_t result = kSuccess;
  for (std::int32_t i = 0; i < sessionCount; ++i) {
    result = on ? StackSetFlags(GetSession(i), StackFlagSimulate)
                : StackClearFlags(GetSession(i), StackFlagSimulate);
  }
  return result;
}

bool SlotConnectionManager::GetSimulation() const {
  return (StackGetFlags(GetSession(0)) & StackFlagSimulate) != 0;
}

std::int32_t SlotConnectionManager::GetEntryCount() const {
  return static_cast<std::int32_t>(entries.size());
}

// Returns a copy and throws std::out_of_range for a bad position, whereas GetEntryId answers a bad
// position with an empty text.
SlotEntry SlotConnectionManager::GetEntry(std::int32_t position) const {
  if (position < 0) throw std::out_of_range("slot entry position");
  return entries.at(static_cast<std::size_t>(position));
}

std::string SlotConnectionManager::GetEntryId(std::int32_t position) const {
  if (position < 0 || position >= GetEntryCount()) return std::string();
  return entries[static_cast<std::size_t>(position)].id;
}

SlotEntry SlotConnectionManager::GetEntryBySlot(std::int32_t cardNumber) const {
  const std::int32_t position = FindEntryBySlot(cardNumber);
  // Stands for "not found": an empty host with type and slot both -1.
  if (position < 0) return SlotEntry(std::string(), -1, -1);
  return entries[static_cast<std::size_t>(position)];
}

// Compares the full card number, hundreds included, so 203 has to be asked for as 203 and not as
// 3. The first match wins.
std::int32_t SlotConnectionManager::FindEntryBySlot(std::int32_t cardNumber) const {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].slot == cardNumber) return static_cast<std::int32_t>(i);
  }
  return -1;
}

// Works for cards and mainframe entries alike, since only the host is compared; BuildEntries adds
// one mainframe entry for each host.
std::int32_t SlotConnectionManager::FindChassisIndex(std::int32_t position) const {
  if (position < 0 || position >= GetEntryCount()) return -1;
  const std::string& host = entries[static_cast<std::size_t>(position)].ipAddr;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].IsChassis() && entries[i].ipAddr == host) return static_cast<std::int32_t>(i);
  }
  return -1;
}

std::int32_t SlotConnectionManager::FindLeftNeighbour(std::int32_t position) const {
  if (position < 0 || position >= GetEntryCount()) return -1;
  const SlotEntry& entry = entries[static_cast<std::size_t>(position)];
  // Slot 1 has only the mainframe's own slot 0 before it, which does not count as a neighbour. For
  // slot 5 the search below looks for slot 4 on the same host and gives -1 when that slot is not
  // among the entries.
  if (entry.slot < 2) return -1;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].ipAddr == entry.ipAddr && entries[i].slot == entry.slot - 1) {
      return static_cast<std::int32_t>(i);
    }
  }
  return -1;
}

// With a single configured card the prefix is left out unless forced. Otherwise card 203 gives
// "203!", and a bad position throws through GetEntry.
std::string SlotConnectionManager::GetSlotPrefix(std::int32_t position, bool force) const {
  if (session.options->slot >= 0 && !force) return std::string();
  return IntToMarkedString(GetEntry(position).slot);
}

void SlotConnectionManager::DumpSlots() const {
  if (!session.GetDebugPrint()) return;
  for (const SlotEntry& entry : entries) {
    session.log->DebugPrint(3, "ipAddr, slot, type, id = " + entry.ipAddr + ", " +
                                   IntToString(entry.slot) + ", " + IntToString(entry.type) +
                                   ", " + entry.id);
  }
}

// Asks the opened slots one at a time and adds them to the list as they answer. What was found
// before the scan ended stays in the list, also when an error is returned.
std::int32_t SlotConnectionManager::ScanMainframe(const std::string& host,
                                                  std::vector<SlotEntry>& found) {
  ScanSession scan;
  std::int32_t status = scan.Open(host);
  if (status != kSuccess) return status;
  for (const std::int32_t slot : scan.OpenedSlots()) {
    std::int32_t type = -1;
    status = QueryModuleType(scan.stack, slot, type);
    // A slot that does not answer in time ends the scan quietly.
    if (status == StackErrTimeout) return kSuccess;
    if (status < 0) return status;
    // A slot that reports this type ends the scan with success, and later slots are not asked.
    if (type == ModuleTypeAnyModule) return kSuccess;
    found.emplace_back(host, type, slot);
  }
  return kSuccess;
}

std::int32_t SlotConnectionManager::DiscoverSlots(const std::string& host, std::int32_t type,
                                                  std::vector<SlotEntry>& found) {
  // Scanned into a local list first, so the caller's list stays unchanged when the scan fails.
  std::vector<SlotEntry> scanned;
  const std::int32_t status = ScanMainframe(host, scanned);
  if (status != kSuccess) return status;
  for (const SlotEntry& entry : scanned) {
    // A card number holds its mainframe in the hundreds: only slots 1 to 99 fit.
    if (entry.slot < 1 || entry.slot > kHighestCardSlot) continue;
    // As a search value, ModuleTypeAnyModule matches each type above 0; other values have to match
    // exactly.
    const bool wanted = type == ModuleTypeAnyModule ? entry.type > 0 : entry.type == type;
    if (wanted) found.push_back(entry);
  }
  return kSuccess;
}

// Adds one line per opened slot, in slot order. Both requests for all slots are sent first, and
// the replies are then read in the same order, model before serial.
std::int32_t SlotConnectionManager::InventoryMainframe(const std::string& host,
                                                       std::vector<std::string>& lines) {
  ScanSession scan;
  std::int32_t status = scan.Open(host);
  if (status != kSuccess) return status;
  const std::vector<std::int32_t> slots = scan.OpenedSlots();
  for (const std::int32_t slot : slots) {
    status = StackSendRequest(scan.stack, slot, OpModuleModel, "");
    if (status == kSuccess) status = StackSendRequest(scan.stack, slot, OpModuleSerial, "");
    if (status != kSuccess) return status < 0 ? status : StackErrArgumentMismatch;
  }
  for (const std::int32_t slot : slots) {
    std::int32_t modelStatus = 0;
    std::int32_t serialStatus = 0;
    std::string model, serial, second;
    status = ReceiveText(scan.stack, slot, OpModuleModel, modelStatus, model);
    // Read even when the model request was not supported, so that each request sent has its reply
    // collected.
    if (status == kSuccess) status = ReceiveSerial(scan.stack, slot, serialStatus, serial, second);
    if (status != kSuccess) return status;
    // An empty slot is an expected answer, so it is tested before other statuses are treated as
    // errors; its line keeps the list in step with the opened slots.
    if (modelStatus == StackErrNotSupported) {
      lines.push_back(kNotPopulated);
      continue;
    }
    if (modelStatus != kSuccess) return modelStatus;
    if (serialStatus != kSuccess && serialStatus != StackErrNotSupported) return serialStatus;
    // A model "M", second text "B" and serial text "S" give "M:B:S". If the card does not support
    // the serial request or either text is empty, the line is just "M".
    const bool bothTexts = serialStatus == kSuccess && !serial.empty() && !second.empty();
    lines.push_back(bothTexts ? model + ":" + second + ":" + serial : model);
  }
  return kSuccess;
}

std::int32_t SlotConnectionManager::ScanMainframeFlags(
    const std::string& host, std::vector<std::pair<std::int32_t, bool>>& flags) {
  ScanSession scan;
  std::int32_t status = scan.Open(host);
  if (status != kSuccess) return status;
  const std::vector<std::int32_t> slots = scan.OpenedSlots();
  status = scan.SendToAll(slots, OpModuleFlag);
  if (status != kSuccess) return status;
  for (const std::int32_t slot : slots) {
    std::int32_t replyStatus = 0;
    // One byte wide to match the "%1" item of the reply format.
    std::uint8_t flag = 0;
    std::int32_t from = slot;
    const std::int32_t read = StackReceiveReply(scan.stack, &from, StackReplyCode(OpModuleFlag),
                                                "%4 %1", &replyStatus, &flag);
    if (read < 0) return read;
    if (read != 0 && read != 2) return StackErrArgumentMismatch;
    // Such a slot is left out without an error, so callers must use the slot number in each pair,
    // not its place in the list.
    if (replyStatus == StackErrNotSupported) continue;
    if (replyStatus != kSuccess) return replyStatus;
    flags.emplace_back(slot, flag != 0);
  }
  return kSuccess;
}
