// The access library's root object for one driver session: option values, the
// error queue, the slot connection manager, the two logs and the simulate
// flags. Initialize turns a resource name and an option string into option
// values, opened logs and the list of card slots to connect to; connecting is
// the slot manager's job afterwards.
//
// No locks: the callers serialise the calls of one driver session.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "access/session_options.h"
#include "access/slot_entry.h"

class ErrorQueue;
class SlotConnectionManager;
class LogFile;
class SelfTestLogFile;

class LibrarySession {
 public:
  // Throws QORBException {0x80047056} when a member cannot be made.
  LibrarySession();
  ~LibrarySession();
  LibrarySession(const LibrarySession&) = delete;
  LibrarySession& operator=(const LibrarySession&) = delete;

  // Parses the option string, opens the logs it names and builds the slot
  // list. Returns 0 or a status code; on failure the slot list is empty and
  // the options of the previous Initialize stay, but opened logs stay open.
  std::int32_t Initialize(std::int32_t moduleType, std::string resourceName,
                          std::string optionString, std::vector<SlotEntry>& slots,
                          bool defaultSlot);

  bool GetSimulate() const { return simulate; }
  std::int32_t PutSimulate(bool value);
  bool GetSimulatedAtInit() const { return simulatedAtInit; }
  std::int32_t SetSimulatedAtInit(bool value);
  bool GetDebugPrint() const { return debugPrint; }

  // Option-string helpers. A "part" is one comma-terminated, blank-free, lower
  // case section of the option string; a found option is cut out of it.
  std::vector<std::string> ParseResourceList(std::string resourceName);
  std::int32_t ParseBoolOption(const std::string& name, std::string& part, bool& value);
  std::int32_t ParseStringOption(const std::string& name, std::string& part, std::string& value);
  std::int32_t ParseIntOption(const std::string& name, std::string& part, std::int32_t& value);
  std::int32_t ParseSlots(std::string& part, const std::vector<std::string>& hosts,
                          std::int32_t moduleType, bool simulate, bool defaultSlot,
                          std::vector<SlotEntry>& slots);

  // Owned members, made in this order by the constructor.
  std::unique_ptr<SessionOptions> options;
  std::unique_ptr<ErrorQueue> errorQueue;
  std::unique_ptr<SlotConnectionManager> slotManager;
  std::unique_ptr<LogFile> log;
  std::unique_ptr<SelfTestLogFile> selfTestLog;

 private:
  struct ParsedFlags;
  std::int32_t ParseAndCommit(std::int32_t moduleType, const std::string& resourceName,
                              std::string optionString, std::vector<SlotEntry>& slots,
                              bool defaultSlot);
  std::int32_t ParseDriverSetup(std::string& part, ParsedFlags& parsed);
  // 0x80047010 (recorded) when anything but commas is left of a part.
  std::int32_t AddListedSlots(std::string& part, std::size_t key,
                              const std::vector<std::string>& hosts, std::int32_t moduleType,
                              bool simulate, std::vector<SlotEntry>& slots);
  std::int32_t AddDiscoveredSlots(const std::vector<std::string>& hosts, std::int32_t moduleType,
                                  std::vector<SlotEntry>& slots);
  std::int32_t RejectLeftovers(std::string part, const std::string& asGiven);

  bool simulate = false;
  bool simulatedAtInit = false;
  bool debugPrint = false;
};
