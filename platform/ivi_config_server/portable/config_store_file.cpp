/*
 * Parses the text of a configuration store into ConfigStoreData and looks items up by name. The
 * parser goes line by line: a section header appends an item and makes it the open one, and the
 * property lines after it fill that item. What one line can show is checked as it is read, while
 * unique item names and references between sections wait until the end, so sections may stand in
 * any order. The first failure stops the parse and leaves the caller's store empty, with a line
 * number and a reason.
 */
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

// Strips blanks and tabs from both ends; text of blanks alone gives an empty string. Inner blanks
// stay, so section names may contain them.
std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Compares without regard to ASCII case and independent of the locale. Both strings must end
// together, so "Cach" does not match "Cache". Keywords go through here; item names are compared
// exactly.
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
  // Expects trimmed text: a leading blank would make the word empty. "Integer Max Count" gives
  // "Integer" and "Max Count".
  const std::size_t end = text.find_first_of(kBlanks);
  if (end == std::string::npos) return {text, std::string()};
  return {text.substr(0, end), Trim(text.substr(end))};
}

bool ReadBool(const std::string& text, bool* value) {
  if (SameWord(text, "true")) return *value = true, true;
  if (SameWord(text, "false")) return *value = false, true;
  return false;
}

// Accepts the whole text or fails: "12x", an empty text and a number past 32 bits all return
// false. from_chars takes no leading '+', so one is skipped first. A failed read may still have
// written *value, as "12x" writes 12, so callers must drop the result.
bool ReadInt32(const std::string& text, std::int32_t* value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, *value);
  return ec == std::errc() && end == last && first != last;
}

// from_chars reads '.' as the decimal point whatever the locale, so a file reads the same where a
// comma is customary.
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
  // Carries a missing first colon through as npos, so one test covers both. "0:3:10" gives min 0,
  // max 3 and first index 10; a fourth part stays in the last piece and fails ReadInt32.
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

enum class Kind { kNone, kSession, kLogicalName, kHardwareAsset, kSoftwareModule, kPublishedApi };

// The text keys of a software module, in the order they are written.
struct ModuleText {
  const char* key;
  std::string SoftwareModule::*field;
};
constexpr ModuleText kModuleTexts[] = {
    {"Prefix", &SoftwareModule::prefix},
    {"ProgID", &SoftwareModule::progId},
    {"Description", &SoftwareModule::description},
    {"ModulePath32", &SoftwareModule::modulePath32},
    {"ModulePath64", &SoftwareModule::modulePath64},
    {"AssemblyQualifiedClassName", &SoftwareModule::assemblyQualifiedClassName},
    {"SupportedInstrumentModels", &SoftwareModule::supportedInstrumentModels},
};

// "<word>" is level 1, "<word>.<n>" level n.
bool ReadLevel(const std::string& key, const char* word, std::size_t* level) {
  // True means the key is this word, even when its level is bad; level 0 then lets the caller
  // report the level instead of an unknown key. "PhysicalName.2" gives 2, while "PhysicalName.x"
  // and "PhysicalName.0" give 0.
  const std::size_t dot = key.find('.');
  if (!SameWord(key.substr(0, dot), word)) return false;
  if (dot == std::string::npos) return *level = 1, true;
  std::int32_t n = 0;
  if (!ReadInt32(key.substr(dot + 1), &n) || n < 1 || n > static_cast<std::int32_t>(kMaxPhysicalNameDepth)) {
    *level = 0;  // the word with a level that is not one
    return true;
  }
  *level = static_cast<std::size_t>(n);
  return true;
}

// "<major>.<minor> <type>"
bool ReadApiVersionAndType(const std::string& text, PublishedApi* api) {
  // "1.2 IVI-COM" gives major 1, minor 2 and type "IVI-COM". The split is at the first dot, so
  // "1.2.3" leaves "2.3" for the minor number and fails. A missing type is accepted as empty.
  const auto [version, type] = FirstWord(text);
  const std::size_t dot = version.find('.');
  if (dot == std::string::npos) return false;
  api->type = type;
  return ReadInt32(version.substr(0, dot), &api->majorVersion) &&
         ReadInt32(version.substr(dot + 1), &api->minorVersion);
}

template <class Item>
bool AddUniqueName(const std::vector<Item>& items, const std::string& name) {
  return FindByName(items, name) == nullptr;
}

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

// Holds the state of one parse. A run moves store_ out and leaves line_ and the section state
// behind, so each text needs a new Parser, as ParseStoreFile makes.
class Parser {
 public:
  bool Parse(const std::string& text, ConfigStoreData* store, ParseError* error) {
    *store = ConfigStoreData();
    if (text.size() > kMaxStoreFileBytes) return Fail(error, "the file is larger than 1 MiB");
    std::size_t start = text.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
    // The bound is <= so that an empty text, or the empty piece after a final newline, still
    // counts as a line; once the last piece is read, start is size + 1 and the loop ends.
    while (start <= text.size()) {
      ++line_;
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      // Trim does not strip a carriage return, so the one of a CRLF ending is removed here;
      // otherwise it would stay in the value.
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
      // A lone "[" is refused here, since its last character is not ']', so size() - 2 below
      // cannot wrap around.
      if (line.back() != ']') return Refuse("a section header ends with ']'");
      return Section(Trim(line.substr(1, line.size() - 2)));
    }
    // The first '=' splits the line, so a value may contain more of them but a key may not:
    // "DriverSetup = a=b" gives the value "a=b".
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
    // Starts the new section with nothing remembered. Left uncleared, a key used in the last
    // section would count as given twice, and a PhysicalName.2 could attach to a name of the
    // previous module.
    keys_.clear();
    virtualNames_.clear();
    openNames_.clear();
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
    } else if (SameWord(word, "PublishedAPI")) {
      kind_ = Kind::kPublishedApi;
      store_.publishedApis.push_back(PublishedApi{});
      store_.publishedApis.back().name = name;
    } else {
      return Refuse("unknown section kind '" + word + "'");
    }
    return true;
  }

  // A single-valued key may stand once per section.
  bool Once(const std::string& word) {
    // Lowered so that "Cache" and "cache" count as one key, matching how SameWord recognizes them.
    std::string lower;
    for (char c : word) lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    if (keys_.insert(lower).second) return true;
    return Refuse("'" + word + "' is given twice");
  }

  // The kind of the open section decides which keys are legal. The last item of that kind in
  // store_ is the open one, as only Section appends to these lists.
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
      case Kind::kPublishedApi: return ApiProperty(word, rest, value, store_.publishedApis.back());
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
    // Flags not given in the file keep the defaults of DriverSession, such as cache on and
    // simulate off.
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
    std::size_t level = 0;
    if (ReadLevel(word, "PhysicalName", &level)) return PhysicalNameProperty(level, rest, value, module);
    if (ReadLevel(word, "PhysicalRange", &level)) return PhysicalRangeProperty(level, rest, value);
    if (SameWord(word, "PublishedAPI")) {
      PublishedApi api;
      api.name = rest;
      if (rest.empty()) return Refuse("PublishedAPI needs a name");
      if (!ReadApiVersionAndType(value, &api)) return Refuse("a published API is '<major>.<minor> <type>'");
      // The same name may be listed again with another version or type; only an equal set of all
      // four fields is a repeat.
      for (const PublishedApi& other : module.publishedApis) {
        if (SamePublishedApi(other, api)) return Refuse("published API '" + rest + "' is given twice");
      }
      module.publishedApis.push_back(std::move(api));
      return true;
    }
    if (!rest.empty()) return Refuse("unknown key '" + word + " " + rest + "'");
    for (const ModuleText& text : kModuleTexts) {
      if (SameWord(word, text.key)) return Once(word) && Text(value, &(module.*text.field));
    }
    return Refuse("unknown key '" + word + "'");
  }

  // A physical name of level n belongs to the last one of level n - 1 (level 1: the module).
  bool PhysicalNameProperty(std::size_t level, const std::string& name, const std::string& value,
                            SoftwareModule& module) {
    if (level == 0) return Refuse("a PhysicalName level is 1 to " + std::to_string(kMaxPhysicalNameDepth));
    if (name.empty()) return Refuse("PhysicalName needs a name");
    // At most one level deeper than the names now open: with only level 1 open, level 2 passes and
    // level 3 is refused. This also means the resize below never grows the list with null
    // pointers.
    if (level > openNames_.size() + 1) return Refuse("a nested PhysicalName follows its parent");
    // Closes this level and those below it before push_back, which may move the siblings and would
    // leave pointers to them dangling. The parents' pointers stay good, as their own vectors are
    // untouched. After A, A's child B and then C at level 1, only C is open.
    openNames_.resize(level - 1);
    std::vector<PhysicalName>& siblings = level == 1 ? module.physicalNames : openNames_.back()->physicalNames;
    if (!AddUniqueName(siblings, name)) return Refuse("PhysicalName '" + name + "' is given twice");
    siblings.push_back(PhysicalName{name, value, {}, {}});
    openNames_.push_back(&siblings.back());
    return true;
  }

  // A range of level n belongs to the last physical name of level n: "<min>:<max>".
  bool PhysicalRangeProperty(std::size_t level, const std::string& name, const std::string& value) {
    if (level == 0) return Refuse("a PhysicalRange level is 1 to " + std::to_string(kMaxPhysicalNameDepth));
    if (name.empty()) return Refuse("PhysicalRange needs a name");
    // A range may go to any level still open: after a level 1 and a level 2 name, a level 1 range
    // still joins the first.
    if (level > openNames_.size()) return Refuse("a PhysicalRange follows its physical name");
    PhysicalName& owner = *openNames_[level - 1];
    if (!AddUniqueName(owner.ranges, name)) return Refuse("PhysicalRange '" + name + "' is given twice");
    PhysicalRange range{name, 0, 0};
    const std::size_t colon = value.find(':');
    if (colon == std::string::npos || !ReadInt32(value.substr(0, colon), &range.min) ||
        !ReadInt32(value.substr(colon + 1), &range.max)) {
      return Refuse("a PhysicalRange is written <min>:<max>");
    }
    owner.ranges.push_back(std::move(range));
    return true;
  }

  bool ApiProperty(const std::string& word, const std::string& rest, const std::string& value, PublishedApi& api) {
    if (!rest.empty()) return Refuse("unknown key '" + word + " " + rest + "'");
    if (SameWord(word, "MajorVersion") || SameWord(word, "MinorVersion")) {
      if (!Once(word)) return false;
      std::int32_t* field = SameWord(word, "MajorVersion") ? &api.majorVersion : &api.minorVersion;
      return ReadInt32(value, field) || Refuse(word + " is a 32-bit decimal");
    }
    if (SameWord(word, "Type")) return Once(word) && Text(value, &api.type);
    return Refuse("unknown key '" + word + "'");
  }

  // A reference key may be left out, which leaves the field empty for none, but once written it
  // needs a value.
  bool Name(const std::string& value, std::string* field) {
    if (value.empty()) return Refuse("a reference needs a name");
    *field = value;
    return true;
  }

  bool VirtualNameProperty(const std::string& name, const std::string& value, DriverSession& session) {
    if (name.empty()) return Refuse("VirtualName needs a name");
    VirtualName virtualName{name, std::string(), {}};
    // "CH1 0:3:1 4:7:5" maps to "CH1" and leaves two ranges. Each pass takes one word off the
    // trimmed rest, so the loop ends. The physical name is the first word and so cannot contain
    // blanks.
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
      // The known types are stored in one spelling, so "boolean" in the file becomes "Boolean".
      component.type = "Boolean";
      if (!ReadBool(value, &component.booleanValue)) return Refuse("a Boolean is true or false");
    } else if (SameWord(type, "Integer")) {
      component.type = "Integer";
      if (!ReadInt32(value, &component.integerValue)) return Refuse("an Integer is a 32-bit decimal");
    } else if (SameWord(type, "Real")) {
      component.type = "Real";
      if (!ReadReal(value, &component.realValue)) return Refuse("a Real is a decimal number");
    } else {
      if (SameWord(type, "String")) component.type = "String";
      component.stringValue = value;  // for another type, its value text is kept as written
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
    // All four fields are the key, so a set of names would wrongly refuse two versions of one API;
    // each entry is compared with those before it.
    for (std::size_t i = 0; i < store_.publishedApis.size(); ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        if (SamePublishedApi(store_.publishedApis[i], store_.publishedApis[j])) {
          return Refuse("published API '" + store_.publishedApis[i].name + "' is given twice");
        }
      }
    }
    for (const SoftwareModule& module : store_.softwareModules) {
      for (const PublishedApi& api : module.publishedApis) {
        if (FindPublishedApi(store_, api) == nullptr) {
          return Refuse("software module '" + module.name + "' names published API '" + api.name +
                        "' that the store does not hold");
        }
      }
    }
    for (const LogicalName& logical : store_.logicalNames) {
      // A logical name with no Session line has an empty session and fails here, because Section
      // never lets a session have an empty name.
      if (sessions.count(logical.session) == 0) {
        return Refuse("logical name '" + logical.name + "' names no driver session");
      }
      // FindDriverSession tries logical names first, so a shared name would hide the session.
      if (sessions.count(logical.name) != 0) {
        return Refuse("logical name '" + logical.name + "' is also a driver session's name");
      }
    }
    for (const DriverSession& session : store_.sessions) {
      if (!session.hardwareAsset.empty() && assets.count(session.hardwareAsset) == 0) {
        return Refuse("driver session '" + session.name + "' names an unknown hardware asset");
      }
      // A session may name a software module that was removed: sessions outlive their module.
    }
    return true;
  }

  ConfigStoreData store_;
  Kind kind_ = Kind::kNone;
  std::set<std::string> keys_;          // single-valued keys of the open section
  std::set<std::string> virtualNames_;  // virtual names of the open section
  std::vector<PhysicalName*> openNames_;  // the last physical name of each level in the open section
  std::size_t line_ = 0;
  std::string reason_;
};

}  // namespace

bool ParseStoreFile(const std::string& text, ConfigStoreData* store, ParseError* error) {
  return Parser().Parse(text, store, error);
}

const DriverSession* FindDriverSession(const ConfigStoreData& store, const std::string& name) {
  // A matching logical name settles the result: if its session is missing, the answer is null,
  // with no second try among session names. ParseStoreFile admits no such store, but this function
  // takes any ConfigStoreData.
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

bool SamePublishedApi(const PublishedApi& a, const PublishedApi& b) {
  return a.name == b.name && a.majorVersion == b.majorVersion && a.minorVersion == b.minorVersion &&
         a.type == b.type;
}

const PublishedApi* FindPublishedApi(const ConfigStoreData& store, const PublishedApi& api) {
  // A module that names version 1.0 does not match a global entry of version 1.1: there is no
  // nearest-version search.
  for (const PublishedApi& item : store.publishedApis) {
    if (SamePublishedApi(item, api)) return &item;
  }
  return nullptr;
}

}  // namespace config_store
