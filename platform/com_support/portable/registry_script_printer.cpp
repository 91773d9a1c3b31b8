/*
 * Turns a tree of registry keys into indented script text, and compares such trees.
 * PrintRegistryScript appends into one string, and AppendKey calls itself for subkeys one level
 * deeper. Within a block, values come before subkeys, both in stored order.
 */
#include <string>

#include "platform/com_support/portable/registry_script.h"

namespace {

void AppendText(std::string* out, const std::string& text) {
  out->push_back('"');
  for (char c : text) {
    // Quotes and backslashes get a backslash in front, so the name a"b\c is written as "a\"b\\c".
    if (c == '"' || c == '\\') out->push_back('\\');
    out->push_back(c);
  }
  out->push_back('"');
}

void AppendKey(std::string* out, const RegistryKey& key, std::size_t depth) {
  const std::string indent(depth * 2, ' ');
  *out += indent + "key ";
  AppendText(out, key.name);
  if (key.mode == RegistryKeyMode::kKeep) *out += " keep";
  if (key.mode == RegistryKeyMode::kReplace) *out += " replace";
  // A key with no values and no subkeys stays on one line without braces.
  if (key.values.empty() && key.keys.empty()) {
    *out += "\n";
    return;
  }
  *out += " {\n";
  for (const RegistryValue& value : key.values) {
    *out += indent + "  ";
    // The type is tested before the name, so an unnamed number prints as dword "" and default is
    // left to unnamed text.
    if (value.type == RegistryValue::Type::kDword) {
      *out += "dword ";
      AppendText(out, value.name);
      *out += " " + std::to_string(value.number);
    } else if (value.name.empty()) {
      *out += "default ";
      AppendText(out, value.text);
    } else {
      *out += "string ";
      AppendText(out, value.name);
      *out += " ";
      AppendText(out, value.text);
    }
    *out += "\n";
  }
  for (const RegistryKey& sub : key.keys) AppendKey(out, sub, depth + 1);
  *out += indent + "}\n";
}

}  // namespace

std::string PrintRegistryScript(const RegistryScript& script) {
  std::string out;
  for (const RegistryKey& key : script.keys) AppendKey(&out, key, 0);
  return out;
}

// All four fields count: two dword values differing only in text are unequal, though they print
// alike.
bool operator==(const RegistryValue& a, const RegistryValue& b) {
  return a.type == b.type && a.name == b.name && a.text == b.text && a.number == b.number;
}

bool operator==(const RegistryKey& a, const RegistryKey& b) {
  return a.name == b.name && a.mode == b.mode && a.values == b.values && a.keys == b.keys;
}

bool operator==(const RegistryScript& a, const RegistryScript& b) { return a.keys == b.keys; }
