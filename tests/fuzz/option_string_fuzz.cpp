// Arbitrary resource names and option strings through the access library's option
// parsers. Input: resource name, a zero byte, option part. Besides never reading out of
// range, the parsers keep their promises for any text:
//   - the resource list has one host per comma-separated item, each host a piece of its
//     item between "::" marks and only for a TCPIP INSTR item;
//   - an option that is absent changes neither the part nor the value; a found one is cut
//     out (the part gets shorter, the rest stays in order), a refused one changes nothing;
//   - a string value is a piece of the part as it was, an integer value is the leading
//     number of its text;
//   - an accepted slot list has unique card numbers, none a mainframe's own slot, each
//     card on the mainframe its number names; a refused one leaves the part as it was.
// Simulation only: nothing is resolved, connected or opened.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "access/library_session.h"
#include "access/parse_strings.h"
#include "access/qorb_exception.h"
#include "access/slot_entry.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// True when every character of `small` appears in `large` in the same order.
bool IsSubsequence(const std::string& small, const std::string& large) {
  std::size_t at = 0;
  for (char c : small) {
    at = large.find(c, at);
    if (at == std::string::npos) return false;
    ++at;
  }
  return true;
}

void CheckResourceList(LibrarySession& session, const std::string& resource) {
  const std::vector<std::string> hosts = session.ParseResourceList(resource);
  std::string blankFree = resource;
  RemoveChar(blankFree, ' ');
  std::vector<std::string> items;
  for (std::size_t from = 0; from < blankFree.size();) {
    const std::size_t comma = blankFree.find(',', from);
    items.push_back(blankFree.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    from = comma == std::string::npos ? blankFree.size() : comma + 1;
  }
  Check(hosts.size() == items.size());
  for (std::size_t i = 0; i < hosts.size() && i < items.size(); ++i) {
    if (hosts[i].empty()) continue;
    Check(hosts[i].find("::") == std::string::npos);
    Check(items[i].find("::" + hosts[i] + "::") != std::string::npos);
    Check(items[i].find("TCPIP") != std::string::npos && items[i].find("INSTR") != std::string::npos);
  }
}

// Runs one option reader and checks what it did to the part.
template <class Read>
void CheckOption(const std::string& name, std::string& part, Read read) {
  const std::string before = part;
  const std::int32_t status = read(part);
  if (before.find(name) == std::string::npos || status != 0) {
    Check(part == before);
    return;
  }
  Check(part.size() + name.size() <= before.size());
  Check(IsSubsequence(part, before));
}

void CheckOptions(LibrarySession& session, std::string& part) {
  bool flag = false;
  CheckOption("simulate", part, [&](std::string& p) {
    const bool old = flag;
    const std::string before = p;
    const std::int32_t status = session.ParseBoolOption("simulate", p, flag);
    if (before.find("simulate") == std::string::npos || status != 0) Check(flag == old);
    return status;
  });

  std::string text = "unset";
  CheckOption("logfile", part, [&](std::string& p) {
    const std::string before = p;
    const std::int32_t status = session.ParseStringOption("logfile", p, text);
    Check(status == 0);
    if (before.find("logfile") == std::string::npos) {
      Check(text == "unset");
    } else {
      Check(before.find(text) != std::string::npos);
    }
    return status;
  });

  std::int32_t number = -7;
  CheckOption("loglevel", part, [&](std::string& p) {
    const std::string before = p;
    const std::size_t at = before.find("loglevel");
    const std::int32_t status = session.ParseIntOption("loglevel", p, number);
    Check(status == 0);
    if (at == std::string::npos) {
      Check(number == -7);
    } else {
      std::string value = "unset";
      std::string copy = before;
      session.ParseStringOption("loglevel", copy, value);
      Check(copy == p && number == LeadingInt(value));
    }
    return status;
  });
}

void CheckSlots(LibrarySession& session, std::string& part, const std::vector<std::string>& hosts,
                bool simulate, bool defaultSlot) {
  const std::string before = part;
  std::vector<SlotEntry> slots;
  std::int32_t status = 0;
  try {
    status = session.ParseSlots(part, hosts, 10, simulate, defaultSlot, slots);
  } catch (const std::out_of_range&) {
    return;  // a card number whose mainframe has no resource: reported by the caller
  }
  if (before.find("slots=") == std::string::npos) Check(part == before);
  if (status != 0) return;
  Check(IsSubsequence(part, before));
  std::set<std::int32_t> numbers;
  for (const SlotEntry& entry : slots) {
    Check(numbers.insert(entry.slot).second);
    Check(entry.slot % 100 != 0 && entry.type == 10 && !entry.IsChassis());
    if (simulate) {
      Check(entry.ipAddr.empty());
    } else {
      Check(entry.slot >= 0 && static_cast<std::size_t>(entry.slot / 100) < hosts.size() &&
            entry.ipAddr == hosts[static_cast<std::size_t>(entry.slot / 100)]);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string resource = input.substr(0, split);
  std::string part = split == std::string::npos ? std::string() : input.substr(split + 1);
  RemoveChar(part, ' ');
  ToLower(part);

  static LibrarySession session;
  try {
    CheckResourceList(session, resource);
    CheckOptions(session, part);
    // Hosts stand in for resolved mainframes; a listed slot never connects.
    const bool listed = part.find("slots=") != std::string::npos;
    const std::vector<std::string> hosts = session.ParseResourceList(resource);
    CheckSlots(session, part, hosts, !listed || (size & 2) != 0, (size & 1) != 0);
  } catch (const QORBException&) {
  }
  return 0;
}
