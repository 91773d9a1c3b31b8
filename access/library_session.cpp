/*
 * Turns an option string into session state in two phases: values are read into locals first and
 * committed last. Initialize guards ParseAndCommit, which normalises and splits the string, lets
 * each parser cut the option it finds out of its part, and refuses whatever text remains. Only
 * then are the option values, the simulate state and the debug flag replaced, so a refused string
 * leaves them as they were. The logs are the exception, since they are opened while the driver
 * setup part is still being read.
 */
#include "access/library_session.h"

#include <new>
#include <utility>

#include "access/error_queue.h"
#include "access/error_table.h"
#include "access/log_file.h"
#include "access/self_test_log_file.h"
#include "access/parse_strings.h"
#include "access/qorb_exception.h"
#include "access/slot_connection_manager.h"
#include "access/status_codes.h"

namespace {

// The key that splits the option string, and how far its value starts after
// it: the key's letters and one separator character, normally "=".
constexpr char kDriverSetupKey[] = "driversetup";
constexpr std::size_t kDriverSetupSkip = 12;

// Only std::bad_alloc is translated; other exceptions from T's constructor pass through unchanged.
template <typename T, typename... Args>
std::unique_ptr<T> MakeMember(Args&&... args) {
  try {
    return std::make_unique<T>(std::forward<Args>(args)...);
  } catch (const std::bad_alloc&) {
    throw QORBException(kIviOutOfMemory, LookupErrorMessage(kIviOutOfMemory));
  }
}

// The option string cut into its two parts, each ending in ",", plus the
// parts as cut (without that ",") for messages and for the options record.
struct OptionParts {
  std::string ivi;
  std::string driverSetup;
  std::string iviAsGiven;
  std::string driverSetupAsGiven;
};

// For "cache=1,driversetup=debugprint=1" the key is at 8 and the setup text starts at 20, giving
// ivi "cache=1,," and driverSetup "debugprint=1,". The doubled comma does no harm, because
// RejectLeftovers drops commas.
OptionParts SplitOptionString(const std::string& options) {
  OptionParts parts;
  const std::size_t key = options.find(kDriverSetupKey);
  if (key == std::string::npos) {
    parts.iviAsGiven = options;
    parts.ivi = options + ",";
    return parts;
  }
  parts.iviAsGiven = options.substr(0, key);
  // A string that ends at or inside the key's separator has an empty part.
  const std::size_t start = key + kDriverSetupSkip;
  // The test is needed because substr throws std::out_of_range for a start past the end.
  parts.driverSetupAsGiven = start < options.size() ? options.substr(start) : std::string();
  parts.ivi = parts.iviAsGiven + ",";
  parts.driverSetup = parts.driverSetupAsGiven + ",";
  return parts;
}

}  // namespace

// The option values read by one Initialize, committed only when it succeeds.
struct LibrarySession::ParsedFlags {
  bool queryInstrStatus = false;
  bool simulate = false;
  bool cache = true;
  bool individualRelayMode = false;
  bool debugPrint = false;
};

LibrarySession::LibrarySession() {
  options = MakeMember<SessionOptions>();
  errorQueue = MakeMember<ErrorQueue>(*this);
  slotManager = MakeMember<SlotConnectionManager>(*this);
  log = MakeMember<LogFile>(*this);
  selfTestLog = MakeMember<SelfTestLogFile>(*this);
}

// The slot manager goes while the queue still exists; the queue's link then finds null pointers
// for the members already reset.
LibrarySession::~LibrarySession() {
  options.reset();
  log.reset();
  slotManager.reset();
  errorQueue.reset();
  selfTestLog.reset();
}

std::int32_t LibrarySession::PutSimulate(bool value) {
  // A session initialized as simulated stays so: true is accepted without any change, false is
  // refused.
  if (options->simulateAtInit) return value ? kSuccess : kIviCannotChangeSimulation;
  simulate = value;
  slotManager->SetSimulation(value);
  return kSuccess;
}

std::int32_t LibrarySession::SetSimulatedAtInit(bool value) {
  simulatedAtInit = value;
  return kSuccess;
}

std::int32_t LibrarySession::Initialize(std::int32_t moduleType, std::string resourceName,
                                        std::string optionString, std::vector<SlotEntry>& slots,
                                        bool defaultSlot) {
  slots.clear();
  std::int32_t status = kSuccess;
  try {
    status = ParseAndCommit(moduleType, resourceName, std::move(optionString), slots, defaultSlot);
  } catch (...) {
    // Entries may already have been added when an exception arrives: "slots=(1,101)" with one
    // resource adds card 1, then hosts.at(1) throws for card 101.
    slots.clear();
    throw;
  }
  if (status != kSuccess) slots.clear();
  return status;
}

std::int32_t LibrarySession::ParseAndCommit(std::int32_t moduleType, const std::string& resourceName,
                                            std::string optionString,
                                            std::vector<SlotEntry>& slots, bool defaultSlot) {
  // The parsers search for lower-case names without blanks, so this must come before the split.
  // The resource name keeps its case, as its parser looks for "TCPIP" and "INSTR" in capitals.
  RemoveChar(optionString, ' ');
  ToLower(optionString);
  OptionParts parts = SplitOptionString(optionString);
  ParsedFlags parsed;

  bool dropped = false;
  const struct {
    const char* name;
    bool* value;
  } iviKeys[] = {
      {"queryinstrstatus", &parsed.queryInstrStatus},
      {"simulate", &parsed.simulate},
      {"cache", &parsed.cache},
      // Validated and removed here; their values belong to the implementation layer.
      {"interchangecheck", &dropped},
      {"rangecheck", &dropped},
      {"recordcoercions", &dropped},
  };
  for (const auto& key : iviKeys) {
    const std::int32_t status = ParseBoolOption(key.name, parts.ivi, *key.value);
    if (status != kSuccess) return status;
  }

  std::vector<std::string> hosts;
  // Needs the simulate value read by the loop above. A simulated session ignores the resource
  // name, so even a malformed one is accepted.
  if (!parsed.simulate) {
    hosts = ParseResourceList(resourceName);
    for (const std::string& host : hosts) {
      if (host.empty()) return kIviResourceUnknown;
    }
  }

  std::int32_t status = ParseDriverSetup(parts.driverSetup, parsed);
  if (status != kSuccess) return status;
  status = ParseSlots(parts.driverSetup, hosts, moduleType, parsed.simulate, defaultSlot, slots);
  if (status != kSuccess) return status;

  // Must follow all the parsers, since an option not yet cut out would count as a leftover.
  status = RejectLeftovers(parts.ivi, parts.iviAsGiven);
  if (status != kSuccess) return status;
  status = RejectLeftovers(parts.driverSetup, parts.driverSetupAsGiven);
  if (status != kSuccess) return status;

  options->Reset();
  options->cache = parsed.cache;
  options->driverSetup = parts.driverSetupAsGiven;
  options->resourceName = resourceName;
  options->queryInstrumentStatus = parsed.queryInstrStatus;
  // Runs before simulateAtInit takes this call's value; with that flag true, PutSimulate returns
  // early and the slot manager would not be told.
  PutSimulate(parsed.simulate);
  options->simulateAtInit = parsed.simulate;
  if (slots.size() == 1) options->slot = slots.front().slot;
  options->individualRelayMode = parsed.individualRelayMode;
  debugPrint = parsed.debugPrint;
  options->moduleType = moduleType;
  return kSuccess;
}

std::int32_t LibrarySession::ParseDriverSetup(std::string& part, ParsedFlags& parsed) {
  std::int32_t status = ParseBoolOption("individualrelaymode", part, parsed.individualRelayMode);
  if (status != kSuccess) return status;
  status = ParseBoolOption("debugprint", part, parsed.debugPrint);
  if (status != kSuccess) return status;

  std::string path;
  // The result needs no test: ParseStringOption returns kSuccess whether or not the name occurs,
  // and an absent name leaves path empty.
  ParseStringOption("logfile", part, path);
  if (!path.empty()) {
    // logmode and loglevel are read only with a logfile, so that either one
    // alone is left over and refused.
    std::string mode = "w";
    ParseStringOption("logmode", part, mode);
    status = log->Open(path, mode);
    if (status != kSuccess) return status;
    std::int32_t level = 1;
    ParseIntOption("loglevel", part, level);
    log->SetLevel(level);
  }

  path.clear();
  ParseStringOption("selftestlog", part, path);
  if (!path.empty()) {
    std::string mode = "w";
    ParseStringOption("selftestlogmode", part, mode);
    status = selfTestLog->Open(path, mode);
    if (status != kSuccess) return status;
  }
  return kSuccess;
}

// From "cache=1,foo=2" the parsers leave ",foo=2,", which becomes "foo=2" and is refused; the
// message quotes the whole part as given, not just the leftover. The by-value copy keeps the
// caller's part intact.
std::int32_t LibrarySession::RejectLeftovers(std::string part, const std::string& asGiven) {
  RemoveChar(part, ',');
  if (part.empty()) return kSuccess;
  return errorQueue->SetError(kIviInvalidValue, asGiven, "Initialize", "optionsString", "", "");
}
