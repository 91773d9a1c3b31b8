/*
 * Turns a store into the text of the store file format and, on request, proves the result by
 * reading it back. One Writer appends section after section to a single string and gives that
 * string away at the end, so each call makes its own Writer. The checked path writes, parses,
 * writes again and compares both texts, which leaves duplicates and broken references to the
 * parser. Two separate tests apply the format's limits to one name or value before it enters a
 * store.
 */
#include "platform/ivi_config_server/portable/config_store_writer.h"

#include <charconv>
#include <cstdint>

#include "platform/ivi_config_server/portable/config_store_file.h"

namespace config_store {
namespace {

constexpr char kBlanks[] = " \t";

std::string Number(std::int32_t value) { return std::to_string(value); }

// The shortest text that reads back as the same double.
std::string Real(double value) {
  // The conversion ignores the locale, so the decimal sign is a point everywhere: 0.1 becomes
  // "0.1". The longest shortest-form double takes 24 characters, such as -2.2250738585072014e-308,
  // so the buffer has ample room.
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

const char* Bool(bool value) { return value ? "true" : "false"; }

class Writer {
 public:
  std::string Write(const ConfigStoreData& store) {
    for (const DriverSession& s : store.sessions) Session(s);
    for (const LogicalName& l : store.logicalNames) {
      Header("LogicalName", l.name);
      Key("Session", l.session);
    }
    for (const HardwareAsset& h : store.hardwareAssets) {
      Header("HardwareAsset", h.name);
      Key("IOResourceDescriptor", h.ioResourceDescriptor);
    }
    for (const PublishedApi& api : store.publishedApis) {
      Header("PublishedAPI", api.name);
      Key("MajorVersion", Number(api.majorVersion));
      Key("MinorVersion", Number(api.minorVersion));
      if (!api.type.empty()) Key("Type", api.type);
    }
    for (const SoftwareModule& m : store.softwareModules) Module(m);
    // A member is not moved implicitly on return; without the move the whole text would be copied.
    return std::move(text_);
  }

 private:
  void Header(const char* kind, const std::string& name) {
    // The empty line goes before every section but the first, so the text does not start with one.
    if (!text_.empty()) text_ += '\n';
    text_ += std::string("[") + kind + " " + name + "]\n";
  }
  void Key(const std::string& key, const std::string& value) {
    text_ += key + " = " + value + "\n";
  }

  void Session(const DriverSession& s) {
    Header("DriverSession", s.name);
    Key("Cache", Bool(s.cache));
    Key("InterchangeCheck", Bool(s.interchangeCheck));
    Key("QueryInstrStatus", Bool(s.queryInstrStatus));
    Key("RangeCheck", Bool(s.rangeCheck));
    Key("RecordCoercions", Bool(s.recordCoercions));
    Key("Simulate", Bool(s.simulate));
    if (!s.driverSetup.empty()) Key("DriverSetup", s.driverSetup);
    if (!s.hardwareAsset.empty()) Key("HardwareAsset", s.hardwareAsset);
    if (!s.softwareModule.empty()) Key("SoftwareModule", s.softwareModule);
    for (const VirtualName& v : s.virtualNames) {
      // A name mapped to "CH" with the range 0 to 3 starting at physical index 8 gives the value
      // "CH 0:3:8"; without ranges the value is the physical name alone.
      std::string value = v.mapTo;
      for (const VirtualRange& r : v.ranges) {
        value += " " + Number(r.min) + ":" + Number(r.max) + ":" + Number(r.startingPhysicalIndex);
      }
      Key("VirtualName " + v.name, value);
    }
    Settings(s.settings);
  }

  void Module(const SoftwareModule& m) {
    Header("SoftwareModule", m.name);
    if (!m.prefix.empty()) Key("Prefix", m.prefix);
    if (!m.progId.empty()) Key("ProgID", m.progId);
    if (!m.description.empty()) Key("Description", m.description);
    if (!m.modulePath32.empty()) Key("ModulePath32", m.modulePath32);
    if (!m.modulePath64.empty()) Key("ModulePath64", m.modulePath64);
    if (!m.assemblyQualifiedClassName.empty()) Key("AssemblyQualifiedClassName", m.assemblyQualifiedClassName);
    if (!m.supportedInstrumentModels.empty()) Key("SupportedInstrumentModels", m.supportedInstrumentModels);
    for (const PublishedApi& api : m.publishedApis) {
      Key("PublishedAPI " + api.name, Number(api.majorVersion) + "." + Number(api.minorVersion) + " " + api.type);
    }
    for (const PhysicalName& p : m.physicalNames) Physical(p, 1);
    Settings(m.settings);
  }

  // Depth first: a name, its ranges, then the names it holds one level deeper.
  void Physical(const PhysicalName& p, std::size_t level) {
    // Level 1 stays plain and deeper levels carry their number, so a name two levels down is
    // written as "PhysicalName.3". Depth is not limited here; the parser's limit applies when the
    // text is read.
    const std::string suffix = level == 1 ? std::string() : "." + std::to_string(level);
    Key("PhysicalName" + suffix + " " + p.name, p.rcName);
    for (const PhysicalRange& r : p.ranges) {
      Key("PhysicalRange" + suffix + " " + r.name, Number(r.min) + ":" + Number(r.max));
    }
    // Children must come before the next sibling, because the format puts a level 2 name inside
    // the last level 1 name. A holding B, followed by C, is written as A, B, C; writing C before B
    // would move B into C.
    for (const PhysicalName& child : p.physicalNames) Physical(child, level + 1);
  }

  void Settings(const std::vector<DataComponent>& settings) {
    for (const DataComponent& d : settings) {
      std::string value;
      // The type picks the one field that is written. The comparison is case-sensitive, and any
      // type other than these three, String included, writes the string field.
      if (d.type == "Boolean") {
        value = Bool(d.booleanValue);
      } else if (d.type == "Integer") {
        value = Number(d.integerValue);
      } else if (d.type == "Real") {
        value = Real(d.realValue);
      } else {
        value = d.stringValue;
      }
      Key("Setting " + d.type + " " + d.name, value);
    }
  }

  std::string text_;
};

}  // namespace

std::string WriteStoreFile(const ConfigStoreData& store) { return Writer().Write(store); }

// Parsing alone is not enough, since a text can be well formed and still mean something else. A
// driver setup of " x" is written with two blanks after the equals sign, is read back as "x" and
// is then written with one, so the texts differ. The text output is filled in even when the result
// is false.
bool WriteCheckedStoreFile(const ConfigStoreData& store, std::string* text, std::string* reason) {
  *text = WriteStoreFile(store);
  ConfigStoreData again;
  ParseError error;
  // The line number in the reason counts lines of the text just written, and 0 means the text as a
  // whole.
  if (!ParseStoreFile(*text, &again, &error)) {
    *reason = "the store cannot be written as it is: line " + std::to_string(error.line) + ": " + error.reason;
    return false;
  }
  // The writer writes every field, so two stores are the same when their texts are.
  if (WriteStoreFile(again) != *text) {
    *reason = "the store holds a name or text the store file cannot carry (a line break, blanks at its ends, "
              "or '=' in a name)";
    return false;
  }
  return true;
}

// Blanks inside are fine, so "a b" passes while "a " does not. The empty text is accepted before
// its first and last characters are looked at, which it does not have.
bool IsWritableText(const std::string& text) {
  if (text.find_first_of("\r\n") != std::string::npos) return false;
  if (text.empty()) return true;
  return std::string(kBlanks).find(text.front()) == std::string::npos &&
         std::string(kBlanks).find(text.back()) == std::string::npos;
}

// Pass true for inKey when the name stands left of the equals sign, as a setting's does: "a=b" is
// accepted as a section name but not there. Unlike a text, a name must not be empty.
bool IsWritableName(const std::string& name, bool inKey) {
  if (name.empty() || !IsWritableText(name)) return false;
  return !inKey || name.find('=') == std::string::npos;
}

}  // namespace config_store
