// Arbitrary bytes as a store file of the IVI Configuration Server stand-in. Beyond never
// crashing, the reader must keep its promises: a refused file leaves an empty store and
// names its line; an accepted one has unique names and references that resolve (a
// session's software module aside) and reads back as the same store once written; and
// line ends, a trailing comment or blanks around lines do not change what a file means.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/ivi_config_server/portable/config_store_file.h"
#include "platform/ivi_config_server/portable/config_store_writer.h"

namespace {

using namespace config_store;

void Check(bool condition) {
  if (!condition) std::abort();
}

// Everything a store holds, as text: the writer writes every field.
std::string Describe(const ConfigStoreData& store) { return WriteStoreFile(store); }

template <class Item>
void CheckUniqueNames(const std::vector<Item>& items) {
  std::set<std::string> names;
  for (const Item& item : items) {
    Check(!item.name.empty());
    Check(names.insert(item.name).second);
  }
}

void CheckAccepted(const ConfigStoreData& store) {
  CheckUniqueNames(store.sessions);
  CheckUniqueNames(store.logicalNames);
  CheckUniqueNames(store.hardwareAssets);
  CheckUniqueNames(store.softwareModules);
  for (const DriverSession& s : store.sessions) {
    Check(FindDriverSession(store, s.name) == &s);
    Check(s.hardwareAsset.empty() || FindHardwareAsset(store, s.hardwareAsset) != nullptr);
    for (const VirtualName& v : s.virtualNames) Check(!v.name.empty() && !v.mapTo.empty());
  }
  for (const LogicalName& l : store.logicalNames) {
    const DriverSession* session = FindDriverSession(store, l.name);
    Check(session != nullptr && session->name == l.session);
  }
  for (const SoftwareModule& m : store.softwareModules) {
    for (const PublishedApi& api : m.publishedApis) Check(FindPublishedApi(store, api) != nullptr);
  }
}

// An accepted store, written, reads back as the same store (parse -> write -> parse), and
// the checked writer agrees.
void CheckRoundTrip(const ConfigStoreData& store) {
  std::string text;
  std::string reason;
  Check(WriteCheckedStoreFile(store, &text, &reason));
  ConfigStoreData again;
  ParseError error;
  Check(ParseStoreFile(text, &again, &error));
  Check(WriteStoreFile(again) == text);
}

struct Outcome {
  bool accepted;
  std::string description;
};

Outcome Read(const std::string& text) {
  ConfigStoreData store;
  ParseError error;
  const bool accepted = ParseStoreFile(text, &store, &error);
  if (accepted) {
    CheckAccepted(store);
    CheckRoundTrip(store);
  } else {
    Check(store.sessions.empty() && store.logicalNames.empty() && store.hardwareAssets.empty() &&
          store.softwareModules.empty());
    Check(!error.reason.empty());
  }
  return {accepted, Describe(store)};
}

bool Same(const Outcome& a, const Outcome& b) {
  return a.accepted == b.accepted && a.description == b.description;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Outcome outcome = Read(text);

  if (text.find('\r') == std::string::npos && text.size() < 65536) {
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Check(Same(Read(crlf), outcome));
  }
  if (text.find('\r') == std::string::npos && text.size() < 65536 && text.compare(0, 3, "\xEF\xBB\xBF") != 0) {
    std::string indented;
    for (char c : text) indented += c == '\n' ? std::string("\n \t") : std::string(1, c);
    Check(Same(Read(" " + indented), outcome));
  }
  if (text.size() + 16 <= kMaxStoreFileBytes) Check(Same(Read(text + "\n# comment\n"), outcome));
  return 0;
}
