// The option-string parsers of LibrarySession. Option names are found as
// substrings of a part, and a found option is cut out of the part once read,
// so that the order of the reads decides which name takes which text.

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "access/error_queue.h"
#include "access/library_session.h"
#include "access/parse_strings.h"
#include "access/slot_connection_manager.h"
#include "access/status_codes.h"

namespace {

constexpr std::size_t npos = std::string::npos;
constexpr char kSlotsKey[] = "slots=";
// The list starts after the key and the "(" that is taken to follow it.
constexpr std::size_t kSlotsListSkip = 7;
constexpr std::int32_t kCardsPerMainframe = 100;

bool Contains(const std::string& text, const char* word) { return text.find(word) != npos; }

// The text from `from` up to (not including) `to`, empty when out of order.
std::string Slice(const std::string& text, std::size_t from, std::size_t to) {
  if (from >= text.size() || to <= from) return std::string();
  return text.substr(from, to - from);
}

// Cuts an option from its name up to the comma that ends it (or the end).
void CutOption(std::string& part, std::size_t position) {
  const std::size_t comma = part.find(',', position);
  part.erase(position, comma == npos ? npos : comma - position);
}

// The value text of a string or integer option: from one character after the
// name (taken to be "=") to the next comma; to the end of the part when that
// comma stands before the value.
std::string ValueAfterName(const std::string& part, std::size_t position, std::size_t nameLength) {
  const std::size_t start = position + nameLength + 1;
  const std::size_t comma = part.find(',', position);
  if (comma == npos || comma < start) return Slice(part, start, part.size());
  return Slice(part, start, comma);
}

// The host of one resource: between the first "::" and the next one, when the
// resource names the TCPIP interface and an INSTR resource.
std::string HostOfResource(const std::string& item) {
  if (!Contains(item, "TCPIP") || !Contains(item, "INSTR")) return std::string();
  const std::size_t first = item.find("::");
  if (first == npos) return std::string();
  const std::size_t hostStart = first + 2;
  const std::size_t second = item.find("::", hostStart);
  if (second == npos) return std::string();
  return Slice(item, hostStart, second);
}

// One item of a slots= list: "N", "N=name", "N-M" or "N-M=name".
struct SlotItem {
  std::string numberText;  // before "=" (and before "-" for a range)
  std::int32_t first = 0;
  std::int32_t last = 0;
  bool isRange = false;
  std::string name;
};

SlotItem ParseSlotItem(const std::string& item) {
  SlotItem parsed;
  const std::size_t equals = item.find('=');
  std::string numbers = item.substr(0, equals);
  if (equals != npos) parsed.name = item.substr(equals + 1);
  const std::size_t dash = numbers.find('-');
  parsed.isRange = dash != npos;
  parsed.numberText = numbers.substr(0, dash);
  parsed.first = LeadingInt(parsed.numberText);
  parsed.last = parsed.isRange ? LeadingInt(numbers.substr(dash + 1)) : parsed.first;
  return parsed;
}

bool IsValidSlotItem(const SlotItem& item) {
  if (item.first % kCardsPerMainframe == 0) return false;
  if (!item.isRange) return true;
  return item.first < item.last &&
         item.first / kCardsPerMainframe == item.last / kCardsPerMainframe;
}

}  // namespace

std::vector<std::string> LibrarySession::ParseResourceList(std::string resourceName) {
  RemoveChar(resourceName, ' ');
  std::vector<std::string> hosts;
  while (!resourceName.empty()) {
    const std::size_t comma = resourceName.find(',');
    hosts.push_back(HostOfResource(resourceName.substr(0, comma)));
    resourceName.erase(0, comma == npos ? npos : comma + 1);
  }
  return hosts;
}

std::int32_t LibrarySession::ParseBoolOption(const std::string& name, std::string& part,
                                             bool& value) {
  const std::size_t position = part.find(name);
  if (position == npos) return kSuccess;
  const std::size_t equals = part.find('=', position);
  const std::size_t comma = part.find(',', position);
  std::string text;
  if (equals != npos) {
    text = (comma == npos || comma < equals) ? Slice(part, equals + 1, part.size())
                                             : Slice(part, equals + 1, comma);
  }
  if (Contains(text, "true") || Contains(text, "vi_true") || Contains(text, "1")) {
    value = true;
  } else if (Contains(text, "false") || Contains(text, "vi_false") || Contains(text, "0")) {
    value = false;
  } else {
    return errorQueue->SetError(kIviBadOptionValue, text, "", "", "", "");
  }
  CutOption(part, position);
  return kSuccess;
}

std::int32_t LibrarySession::ParseStringOption(const std::string& name, std::string& part,
                                               std::string& value) {
  const std::size_t position = part.find(name);
  if (position == npos) return kSuccess;
  value = ValueAfterName(part, position, name.size());
  CutOption(part, position);
  return kSuccess;
}

std::int32_t LibrarySession::ParseIntOption(const std::string& name, std::string& part,
                                            std::int32_t& value) {
  const std::size_t position = part.find(name);
  if (position == npos) return kSuccess;
  value = LeadingInt(ValueAfterName(part, position, name.size()));
  CutOption(part, position);
  return kSuccess;
}

std::int32_t LibrarySession::ParseSlots(std::string& part, const std::vector<std::string>& hosts,
                                        std::int32_t moduleType, bool simulate, bool defaultSlot,
                                        std::vector<SlotEntry>& slots) {
  const std::size_t key = part.find(kSlotsKey);
  std::int32_t status = kSuccess;
  if (key != npos) {
    status = AddListedSlots(part, key, hosts, moduleType, simulate, slots);
  } else if (!simulate) {
    status = AddDiscoveredSlots(hosts, moduleType, slots);
  } else if (defaultSlot) {
    slots.emplace_back(std::string(), moduleType, 1);
  } else {
    return kLibSimulationNeedsSlots;
  }
  if (status != kSuccess) return status;

  std::set<std::int32_t> seen;
  for (const SlotEntry& entry : slots) {
    if (!seen.insert(entry.slot).second) {
      return errorQueue->SetError(kIviBadOptionValue, "slots", "", "", "", "");
    }
  }
  if (simulate && !defaultSlot) {
    for (const SlotEntry& entry : slots) {
      if (entry.id.empty()) return kLibUnknownModuleType;
    }
  }
  return kSuccess;
}

std::int32_t LibrarySession::AddListedSlots(std::string& part, std::size_t key,
                                            const std::vector<std::string>& hosts,
                                            std::int32_t moduleType, bool simulate,
                                            std::vector<SlotEntry>& slots) {
  const std::size_t close = part.find(')', key);
  std::string list = Slice(part, key + kSlotsListSkip, close == npos ? part.size() : close);
  list += ",";
  // The whole item goes, whatever its list holds.
  part.erase(key, close == npos ? npos : close + 1 - key);

  std::size_t start = 0;
  for (std::size_t comma = list.find(','); comma != npos;
       start = comma + 1, comma = list.find(',', start)) {
    const SlotItem item = ParseSlotItem(list.substr(start, comma - start));
    if (!IsValidSlotItem(item)) {
      return errorQueue->SetError(kIviBadOptionValue, item.numberText, "", "", "", "");
    }
    // 64-bit so that a range ending at the largest 32-bit number ends.
    for (std::int64_t card = item.first; card <= item.last; ++card) {
      const auto number = static_cast<std::int32_t>(card);
      // Checked: a card number whose mainframe has no resource throws std::out_of_range.
      std::string host = simulate ? std::string() : hosts.at(number / kCardsPerMainframe);
      slots.emplace_back(std::move(host), moduleType, number, item.name);
    }
  }
  return kSuccess;
}

std::int32_t LibrarySession::AddDiscoveredSlots(const std::vector<std::string>& hosts,
                                                std::int32_t moduleType,
                                                std::vector<SlotEntry>& slots) {
  for (std::size_t index = 0; index < hosts.size(); ++index) {
    std::vector<SlotEntry> found;
    const std::int32_t status = slotManager->DiscoverSlots(hosts[index], moduleType, found);
    if (status != kSuccess) return status;
    for (const SlotEntry& entry : found) {
      slots.emplace_back(hosts[index], entry.type,
                         entry.slot + static_cast<std::int32_t>(index) * kCardsPerMainframe);
    }
  }
  if (slots.empty()) {
    return errorQueue->SetError(kLibCannotConnect, "No slots to connect to", "", "", "", "");
  }
  return kSuccess;
}
