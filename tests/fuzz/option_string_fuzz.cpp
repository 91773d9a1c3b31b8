// Arbitrary resource names and option strings through the option parsers: the
// caller's text must never be read out of range, whatever its keys, ranges,
// names or truncation. Input: resource name, a zero byte, option part.
// Simulation only: nothing is resolved, connected or opened.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "access/library_session.h"
#include "access/parse_strings.h"
#include "access/qorb_exception.h"
#include "access/slot_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string resource = input.substr(0, split);
  std::string part = split == std::string::npos ? std::string() : input.substr(split + 1);
  RemoveChar(part, ' ');
  ToLower(part);

  static LibrarySession session;
  try {
    const std::vector<std::string> hosts = session.ParseResourceList(resource);
    bool flag = false;
    std::string text;
    std::int32_t number = 0;
    session.ParseBoolOption("simulate", part, flag);
    session.ParseStringOption("logfile", part, text);
    session.ParseIntOption("loglevel", part, number);
    std::vector<SlotEntry> slots;
    session.ParseSlots(part, hosts, 10, true, (size & 1) != 0, slots);
  } catch (const QORBException&) {
  } catch (const std::out_of_range&) {
    // A card number whose mainframe has no resource: reported by the caller.
  }
  return 0;
}
