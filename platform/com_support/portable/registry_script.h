// Registry scripts: the keys and values a COM server writes on registration and
// removes on unregistration, as text carried in the DLL's REGISTRY resources.
//
// Every key of a script lies below the classes root (HKEY_CLASSES_ROOT, or
// HKEY_CURRENT_USER\Software\Classes for a per-user registration). Syntax:
//
//   script := key*
//   key    := "key" text [ "keep" | "replace" ] [ "{" entry* "}" ]
//   entry  := key
//           | "default" text               the key's default value, a string
//           | "string" text text           a named string value
//           | "dword" text number          a named 32-bit value
//   text   := '"' characters '"'           \" and \\ stand for " and \; no control
//                                          characters except tab
//   number := decimal, or hexadecimal after 0x; 0 to 4294967295
//   '#' starts a comment that runs to the end of the line; blanks and line ends separate.
//
// In every text, %WORD% (letters, digits, underscore) is replaced when the script runs
// by the caller's value for WORD (e.g. %MODULE%, %APPID%); %% is a percent sign. Key
// names are single names (no backslash) of at most 255 characters once replaced. Names
// of sibling keys, and of the values of one key, differ without regard to ASCII case.
//
// Registration writes each key and its values, then its subkeys. Unregistration is the
// reverse, per key mode:
//   (none)   the key's subkeys and the values the script names are removed, then the
//            key itself when nothing else is left in it;
//   keep     the same, but the key itself is never removed (shared keys such as CLSID);
//   replace  on registration the key is deleted with everything below it before it is
//            written; on unregistration it is deleted with everything below it.
//
//   key "CLSID" keep {
//     key "%CLSID%" replace {
//       default "Meter Class"
//       key "InprocServer32" {
//         default "%MODULE%"
//         string "ThreadingModel" "Both"
//       }
//     }
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum class RegistryKeyMode { kNormal, kKeep, kReplace };

struct RegistryValue {
  enum class Type { kString, kDword };
  Type type = Type::kString;
  std::string name;  // empty: the key's default value
  std::string text;  // kString: as written (replacement words not yet applied)
  std::uint32_t number = 0;  // kDword
};

struct RegistryKey {
  std::string name;  // as written
  RegistryKeyMode mode = RegistryKeyMode::kNormal;
  std::vector<RegistryValue> values;
  std::vector<RegistryKey> keys;
};

struct RegistryScript {
  std::vector<RegistryKey> keys;
};

bool operator==(const RegistryValue& a, const RegistryValue& b);
bool operator==(const RegistryKey& a, const RegistryKey& b);
bool operator==(const RegistryScript& a, const RegistryScript& b);

struct RegistryScriptError {
  std::size_t line = 0;  // 1-based
  std::size_t column = 0;  // 1-based, in bytes
  std::string message;
};

// Keys may nest this deep.
constexpr std::size_t kRegistryScriptMaxDepth = 32;

// Parses a script (UTF-8). False with the first error's position and message when the
// text is not a valid script. Throws std::bad_alloc.
bool ParseRegistryScript(const std::string& text, RegistryScript* script,
                         RegistryScriptError* error);

// The script in its canonical form: two-space indentation, values before subkeys,
// numbers in decimal; parsing it gives the same script back.
std::string PrintRegistryScript(const RegistryScript& script);

// Replacement words by name (without the percent signs), names compared exactly.
using RegistryReplacements = std::map<std::string, std::string>;

// The text with every %WORD% replaced and %% made a percent sign. False, with the
// unknown word in *unknownWord, when a word has no value; the text must have come from
// a parsed script (well-formed words).
bool ExpandRegistryText(const std::string& text, const RegistryReplacements& words,
                        std::string* expanded, std::string* unknownWord);

// The script with every text expanded and every key name checked (not empty, no
// backslash, at most 255 characters once expanded). False with a message on the first
// failure. The result has no replacement words left; print it only for display.
bool ExpandRegistryScript(const RegistryScript& script, const RegistryReplacements& words,
                          RegistryScript* expanded, std::string* message);
