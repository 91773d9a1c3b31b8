// Arbitrary text through the registry-script parser. Besides never reading out of
// range or recursing without bound, it must hold that a parsed script prints to its
// canonical form, which parses back to the same script and prints identically; that a
// refusal names a position inside the text; and that an expanded script has only
// single, non-empty key names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/com_support/portable/registry_script.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::size_t LineCount(const std::string& text) {
  std::size_t lines = 1;
  for (char c : text) lines += c == '\n';
  return lines;
}

void CheckKeyNames(const std::vector<RegistryKey>& keys) {
  for (const RegistryKey& key : keys) {
    Check(!key.name.empty() && key.name.find('\\') == std::string::npos);
    CheckKeyNames(key.keys);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  RegistryScript script;
  RegistryScriptError error;
  if (!ParseRegistryScript(text, &script, &error)) {
    Check(error.line >= 1 && error.line <= LineCount(text));
    Check(error.column >= 1 && error.column <= text.size() + 1);
    Check(!error.message.empty());
    return 0;
  }
  const std::string printed = PrintRegistryScript(script);
  RegistryScript again;
  Check(ParseRegistryScript(printed, &again, &error));
  Check(again == script);
  Check(PrintRegistryScript(again) == printed);

  static const RegistryReplacements words = {
      {"MODULE", "Z:\\drivers\\meter.dll"}, {"APPID", "{8c1e4b3a-0d2f-4e6b-9a7c-5f3e2d1c0b9a}"},
      {"CLSID", "{11111111-2222-3333-4444-555555555555}"}, {"EMPTY", ""}};
  RegistryScript expanded;
  std::string message;
  if (ExpandRegistryScript(script, words, &expanded, &message)) {
    CheckKeyNames(expanded.keys);
  } else {
    Check(!message.empty());
  }
  return 0;
}
