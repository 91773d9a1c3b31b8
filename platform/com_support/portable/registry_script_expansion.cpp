/*
 * Turns a parsed script into one without replacement words. ExpandRegistryScript hands the script
 * to an Expander, which walks the key tree from the top down and passes each name and string
 * through ExpandRegistryText. The first failure stops the walk and leaves its message with the
 * caller. Results are built in local objects and moved out at the end, so a failed call leaves the
 * caller's output unchanged.
 */
#include "platform/com_support/portable/registry_script.h"
#include "platform/com_support/portable/registry_script_names.h"

namespace {

constexpr std::size_t kMaxKeyNameUnits = 255;

class Expander {
 public:
  Expander(const RegistryReplacements& words, std::string* message)
      : words_(words), message_(message) {}

  bool Keys(const std::vector<RegistryKey>& keys, std::vector<RegistryKey>* out) {
    out->reserve(keys.size());
    for (const RegistryKey& key : keys) {
      RegistryKey expanded;
      if (!Key(key, &expanded)) return false;
      out->push_back(std::move(expanded));
    }
    return true;
  }

 private:
  bool Key(const RegistryKey& key, RegistryKey* out) {
    out->mode = key.mode;
    if (!Text(key.name, &out->name)) return false;
    // The parser checked the name as written, but a replacement can be empty, bring in a backslash
    // or make the name too long, so the expanded name is tested again.
    if (out->name.empty() || out->name.find('\\') != std::string::npos ||
        RegistryNameUnits(out->name) > kMaxKeyNameUnits) {
      return Fail("key name '" + out->name + "' (from '" + key.name +
                  "') must be a single name of 1 to 255 characters");
    }
    for (const RegistryValue& value : key.values) {
      // The copy carries over the type and number; a dword's text is empty and expands to empty.
      RegistryValue expanded = value;
      if (!Text(value.name, &expanded.name) || !Text(value.text, &expanded.text)) return false;
      out->values.push_back(std::move(expanded));
    }
    return Keys(key.keys, &out->keys);
  }

  bool Text(const std::string& text, std::string* out) {
    std::string unknown;
    if (ExpandRegistryText(text, words_, out, &unknown)) return true;
    return Fail("no value for the replacement word %" + unknown + "%");
  }

  bool Fail(const std::string& message) {
    if (message_ != nullptr) *message_ = message;
    return false;
  }

  const RegistryReplacements& words_;
  std::string* message_;
};

}  // namespace

bool ExpandRegistryText(const std::string& text, const RegistryReplacements& words,
                        std::string* expanded, std::string* unknownWord) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = text[pos] == '%' ? RegistryWordLength(text, pos) : 0;
    if (length == 0) {
      // Ordinary characters land here, as does a percent sign that starts no well-formed word.
      out.push_back(text[pos++]);
      continue;
    }
    if (length == 2) {
      out.push_back('%');
    } else {
      // For %APPID% the length is 7, so the 5 characters after the first percent sign are the
      // word.
      const std::string word = text.substr(pos + 1, length - 2);
      const auto found = words.find(word);
      if (found == words.end()) {
        if (unknownWord != nullptr) *unknownWord = word;
        return false;
      }
      // The value is appended and not scanned again: a percent sign inside it stays as it is.
      out += found->second;
    }
    pos += length;
  }
  *expanded = std::move(out);
  return true;
}

bool ExpandRegistryScript(const RegistryScript& script, const RegistryReplacements& words,
                          RegistryScript* expanded, std::string* message) {
  RegistryScript out;
  Expander expander(words, message);
  if (!expander.Keys(script.keys, &out.keys)) return false;
  *expanded = std::move(out);
  return true;
}
