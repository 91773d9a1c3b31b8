#include "platform/ivi_config_server/portable/config_store_file.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <set>
#include <utility>

namespace config_store {
namespace {

constexpr char kBlanks[] = " \t";
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool SameWord(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return i == a.size() && b[i] == '\0';
}

// The first blank-separated word and the trimmed rest.
std::pair<std::string, std::string> FirstWord(const std::string& text) {
  const std::size_t end = text.find_first_of(kBlanks);
  if (end == std::string::npos) return {text, std::string()};
  return {text.substr(0, end), Trim(text.substr(end))};
}

bool ReadBool(const std::string& text, bool* value) {
  if (SameWord(text, "true")) return *value = true, true;
  if (SameWord(text, "false")) return *value = false, true;
  return false;
}

bool ReadInt32(const std::string& text, std::int32_t* value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, *value);
  return ec == std::errc() && end == last && first != last;
}

bool ReadReal(const std::string& text, double* value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, *value);
  return ec == std::errc() && end == last && first != last;
}

// "<min>:<max>:<first physical index>"
bool ReadRange(const std::string& text, VirtualRange* range) {
  const std::size_t first = text.find(':');
  const std::size_t second = first == std::string::npos ? first : text.find(':', first + 1);
  if (second == std::string::npos) return false;
  return ReadInt32(text.substr(0, first), &range->min) &&
         ReadInt32(text.substr(first + 1, second - first - 1), &range->max) &&
         ReadInt32(text.substr(second + 1), &range->startingPhysicalIndex);
}

template <class Item>
const Item* FindByName(const std::vector<Item>& items, const std::string& name) {
  for (const Item& item : items) {
    if (item.name == name) return &item;
  }
  return nullptr;
}

// The names of the items; false when two are the same.
template <class Item>
bool CollectNames(const std::vector<Item>& items, std::set<std::string>* names) {
  for (const Item& item : items) {
    if (!names->insert(item.name).second) return false;
  }
  return true;
}

enum class Kind { kNone, kSession, kLogicalName, kHardwareAsset, kSoftwareModule };

struct SessionFlag {
  const char* key;
  bool DriverSession::*flag;
};
constexpr SessionFlag kSessionFlags[] = {
    {"Cache", &DriverSession::cache},
    {"InterchangeCheck", &DriverSession::interchangeCheck},
    {"QueryInstrStatus", &DriverSession::queryInstrStatus},
    {"RangeCheck", &DriverSession::rangeCheck},
    {"RecordCoercions", &DriverSession::recordCoercions},
    {"Simulate", &DriverSession::simulate},
};

class Parser {
 public:
  bool Parse(const std::string& text, ConfigStoreData* store, ParseError* error) {
    *store = ConfigStoreData();
    if (text.size() > kMaxStoreFileBytes) return Fail(error, "the file is larger than 1 MiB");
    std::size_t start = text.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
    while (start <= text.size()) {
      ++line_;
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!Line(Trim(line))) return Fail(error, reason_);
      start = end + 1;
    }
    line_ = 0;
    if (!Check()) return Fail(error, reason_);
    *store = std::move(store_);
    return true;
  }

 private:
  bool Fail(ParseError* error, const std::string& reason) {
    error->line = line_;
    error->reason = reason;
    return false;
  }
  bool Refuse(std::string reason) {
    reason_ = std::move(reason);
    return false;
  }

  bool Line(const std::string& line) {
    if (line.empty() || line[0] == '#' || line[0] == ';') return true;
    if (line.front() == '[') {
      if (line.back() != ']') return Refuse("a section header ends with ']'");
      return Section(Trim(line.substr(1, line.size() - 2)));
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) return Refuse("expected '[Kind name]' or 'key = value'");
    if (kind_ == Kind::kNone) return Refuse("a property stands before any section");
    const std::string key = Trim(line.substr(0, equals));
    const std::string value = Trim(line.substr(equals + 1));
    const auto [word, rest] = FirstWord(key);
    if (word.empty()) return Refuse("a property without a key");
    return Property(word, rest, value);
  }

  bool Section(const std::string& header) {
    const auto [word, name] = FirstWord(header);
    if (name.empty()) return Refuse("a section needs a kind and a name");
    keys_.clear();
    virtualNames_.clear();
    if (SameWord(word, "DriverSession")) {
      kind_ = Kind::kSession;
      store_.sessions.push_back(DriverSession{});
      store_.sessions.back().name = name;
    } else if (SameWord(word, "LogicalName")) {
      kind_ = Kind::kLogicalName;
      store_.logicalNames.push_back(LogicalName{name, std::string()});
    } else if (SameWord(word, "HardwareAsset")) {
      kind_ = Kind::kHardwareAsset;
      store_.hardwareAssets.push_back(HardwareAsset{name, std::string()});
    } else if (SameWord(word, "SoftwareModule")) {
      kind_ = Kind::kSoftwareModule;
      store_.softwareModules.push_back(SoftwareModule{});
      store_.softwareModules.back().name = name;
    } else {
      return Refuse("unknown section kind '" + word + "'");
    }
    return true;
  }

  // A single-valued key may stand once per section.
  bool Once(const std::string& word) {
    std::string lower;
    for (char c : word) lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    if (keys_.insert(lower).second) return true;
    return Refuse("'" + word + "' is given twice");
  }

  bool Property(const std::string& word, const std::string& rest, const std::string& value) {
    switch (kind_) {
      case Kind::kSession: return SessionProperty(word, rest, value, store_.sessions.back());
      case Kind::kLogicalName:
        if (SameWord(word, "Session") && rest.empty()) {
          return Once(word) && Text(value, &store_.logicalNames.back().session);
        }
        break;
      case Kind::kHardwareAsset:
        if (SameWord(word, "IOResourceDescriptor") && rest.empty()) {
          return Once(word) && Text(value, &store_.hardwareAssets.back().ioResourceDescriptor);
        }
        break;
      case Kind::kSoftwareModule: return ModuleProperty(word, rest, value, store_.softwareModules.back());
      case Kind::kNone: break;
    }
    return Refuse("unknown key '" + word + "'");
  }

  bool Text(const std::string& value, std::string* field) {
    *field = value;
    return true;
  }

  bool SessionProperty(const std::string& word, const std::string& rest, const std::string& value,
                       DriverSession& session) {
    if (SameWord(word, "VirtualName")) return VirtualNameProperty(rest, value, session);
    if (SameWord(word, "Setting")) return SettingProperty(rest, value, session.settings);
    if (!rest.empty()) return Refuse("unknown key '" + word + " " + rest + "'");
    for (const SessionFlag& flag : kSessionFlags) {
      if (!SameWord(word, flag.key)) continue;
      if (!Once(word)) return false;
      if (!ReadBool(value, &(session.*flag.flag))) return Refuse(word + " is true or false");
      return true;
    }
    if (SameWord(word, "DriverSetup")) return Once(word) && Text(value, &session.driverSetup);
    if (SameWord(word, "HardwareAsset")) return Once(word) && Name(value, &session.hardwareAsset);
    if (SameWord(word, "SoftwareModule")) return Once(word) && Name(value, &session.softwareModule);
    return Refuse("unknown key '" + word + "'");
  }

  bool ModuleProperty(const std::string& word, const std::string& rest, const std::string& value,
                      SoftwareModule& module) {
    if (SameWord(word, "Setting")) return SettingProperty(rest, value, module.settings);
    if (SameWord(word, "PhysicalName")) {
      if (rest.empty()) return Refuse("PhysicalName needs a name");
      module.physicalNames.push_back(PhysicalName{rest, value});
      return true;
    }
    if (SameWord(word, "Prefix") && rest.empty()) return Once(word) && Text(value, &module.prefix);
    return Refuse("unknown key '" + word + "'");
  }

  bool Name(const std::string& value, std::string* field) {
    if (value.empty()) return Refuse("a reference needs a name");
    *field = value;
    return true;
  }

  bool VirtualNameProperty(const std::string& name, const std::string& value, DriverSession& session) {
    if (name.empty()) return Refuse("VirtualName needs a name");
    VirtualName virtualName{name, std::string(), {}};
    auto [mapTo, ranges] = FirstWord(value);
    if (mapTo.empty()) return Refuse("VirtualName '" + name + "' needs a physical name");
    virtualName.mapTo = mapTo;
    while (!ranges.empty()) {
      auto [range, more] = FirstWord(ranges);
      VirtualRange parsed;
      if (!ReadRange(range, &parsed)) return Refuse("a range is written <min>:<max>:<first index>");
      virtualName.ranges.push_back(parsed);
      ranges = more;
    }
    if (!virtualNames_.insert(name).second) return Refuse("VirtualName '" + name + "' is given twice");
    session.virtualNames.push_back(std::move(virtualName));
    return true;
  }

  bool SettingProperty(const std::string& typeAndName, const std::string& value,
                       std::vector<DataComponent>& settings) {
    const auto [type, name] = FirstWord(typeAndName);
    if (name.empty()) return Refuse("a Setting is written 'Setting <type> <name> = <value>'");
    DataComponent component;
    component.name = name;
    component.type = type;
    if (SameWord(type, "Boolean")) {
      component.type = "Boolean";
      if (!ReadBool(value, &component.booleanValue)) return Refuse("a Boolean is true or false");
    } else if (SameWord(type, "Integer")) {
      component.type = "Integer";
      if (!ReadInt32(value, &component.integerValue)) return Refuse("an Integer is a 32-bit decimal");
    } else if (SameWord(type, "Real")) {
      component.type = "Real";
      if (!ReadReal(value, &component.realValue)) return Refuse("a Real is a decimal number");
    } else if (SameWord(type, "String")) {
      component.type = "String";
      component.stringValue = value;
    }
    settings.push_back(std::move(component));
    return true;
  }

  // The file as a whole: unique names and references that resolve.
  bool Check() {
    std::set<std::string> sessions, logicalNames, assets, modules;
    if (!CollectNames(store_.sessions, &sessions)) return Refuse("two driver sessions have one name");
    if (!CollectNames(store_.logicalNames, &logicalNames)) return Refuse("two logical names are the same");
    if (!CollectNames(store_.hardwareAssets, &assets)) return Refuse("two hardware assets have one name");
    if (!CollectNames(store_.softwareModules, &modules)) return Refuse("two software modules have one name");
    for (const LogicalName& logical : store_.logicalNames) {
      if (sessions.count(logical.session) == 0) {
        return Refuse("logical name '" + logical.name + "' names no driver session");
      }
      if (sessions.count(logical.name) != 0) {
        return Refuse("logical name '" + logical.name + "' is also a driver session's name");
      }
    }
    for (const DriverSession& session : store_.sessions) {
      if (!session.hardwareAsset.empty() && assets.count(session.hardwareAsset) == 0) {
        return Refuse("driver session '" + session.name + "' names an unknown hardware asset");
      }
      if (!session.softwareModule.empty() && modules.count(session.softwareModule) == 0) {
        return Refuse("driver session '" + session.name + "' names an unknown software module");
      }
    }
    return true;
  }

  ConfigStoreData store_;
  Kind kind_ = Kind::kNone;
  std::set<std::string> keys_;          // single-valued keys of the open section
  std::set<std::string> virtualNames_;  // virtual names of the open section
  std::size_t line_ = 0;
  std::string reason_;
};

}  // namespace

bool ParseStoreFile(const std::string& text, ConfigStoreData* store, ParseError* error) {
  return Parser().Parse(text, store, error);
}

const DriverSession* FindDriverSession(const ConfigStoreData& store, const std::string& name) {
  if (const LogicalName* logical = FindByName(store.logicalNames, name)) {
    return FindByName(store.sessions, logical->session);
  }
  return FindByName(store.sessions, name);
}

const HardwareAsset* FindHardwareAsset(const ConfigStoreData& store, const std::string& name) {
  return FindByName(store.hardwareAssets, name);
}

const SoftwareModule* FindSoftwareModule(const ConfigStoreData& store, const std::string& name) {
  return FindByName(store.softwareModules, name);
}

}  // namespace config_store
