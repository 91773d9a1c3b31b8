// The registry-script language: what a script means, what is refused and where, the
// canonical form, and replacement words.
#include <gtest/gtest.h>

#include <string>

#include "platform/com_support/portable/registry_script.h"

namespace {

// Shared by the parsing, printing and expansion tests, so a change here affects the expected
// values in all three. It deliberately places a subkey between values, writes one number in
// hexadecimal and gives empty keys both with and without braces.
const char kServerScript[] = R"(# a class
key "CLSID" keep {
  key "%CLSID%" replace {
    default "Meter Class"
    key "InprocServer32" {
      default "%MODULE%"
      string "ThreadingModel" "Both"
    }
    string "AppID" "%APPID%"
    dword "Flags" 0x1F
    dword "Count" 4294967295
  }
}
key "Meter.Meter.1" { default "say \"hi\" \\ 100%%" }
key "Empty" {}
key "Bare")";

// Reports a parse failure with its position and still returns the script. An ASSERT cannot be used
// here, because it needs a function that returns void.
RegistryScript Parse(const std::string& text) {
  RegistryScript script;
  RegistryScriptError error;
  EXPECT_TRUE(ParseRegistryScript(text, &script, &error))
      << error.line << ":" << error.column << " " << error.message;
  return script;
}

TEST(RegistryScript, ParsesKeysModesAndValues) {
  const RegistryScript script = Parse(kServerScript);
  ASSERT_EQ(4u, script.keys.size());
  const RegistryKey& clsid = script.keys[0];
  EXPECT_EQ("CLSID", clsid.name);
  // The mode is the word after the key name: keep, replace, or none, which gives kNormal as for
  // InprocServer32 below.
  EXPECT_EQ(RegistryKeyMode::kKeep, clsid.mode);
  ASSERT_EQ(1u, clsid.keys.size());
  const RegistryKey& cls = clsid.keys[0];
  EXPECT_EQ("%CLSID%", cls.name);
  EXPECT_EQ(RegistryKeyMode::kReplace, cls.mode);
  // Values and subkeys are kept in separate lists. InprocServer32 is written between the default
  // value and AppID, yet AppID is still value 1.
  ASSERT_EQ(4u, cls.values.size());
  // The default value is stored as a value with an empty name. This fits the parser's refusal of a
  // string value with an empty name, which has to be written as default instead.
  EXPECT_EQ("", cls.values[0].name);
  EXPECT_EQ("Meter Class", cls.values[0].text);
  EXPECT_EQ("AppID", cls.values[1].name);
  EXPECT_EQ(RegistryValue::Type::kDword, cls.values[2].type);
  EXPECT_EQ(0x1Fu, cls.values[2].number);
  // 4294967295 is the largest number a dword takes; one more is refused in the table of faults.
  EXPECT_EQ(4294967295u, cls.values[3].number);
  ASSERT_EQ(1u, cls.keys.size());
  EXPECT_EQ(RegistryKeyMode::kNormal, cls.keys[0].mode);
  EXPECT_EQ("Both", cls.keys[0].values[1].text);
  EXPECT_EQ("say \"hi\" \\ 100%%", script.keys[1].values[0].text);  // words stay until run
  EXPECT_TRUE(script.keys[2].values.empty() && script.keys[2].keys.empty());
  EXPECT_EQ("Bare", script.keys[3].name);
}

TEST(RegistryScript, EmptyTextAndCommentsAreAnEmptyScript) {
  EXPECT_TRUE(Parse("").keys.empty());
  EXPECT_TRUE(Parse("  # nothing\n\t# here\r\n").keys.empty());
}

// A script with one fault, the place where it must be reported, and a part of the expected
// message.
struct Refusal {
  const char* text;
  std::size_t line, column;
  const char* message;
};

// Lines and columns count from 1. A fault in a name or value as a whole is reported at its start:
// in key "a\\b" that is the opening quote at column 5. A bad character inside quotes is reported
// where it stands, so the percent sign in "100%" gives column 23. A missing brace is reported at
// the end of the text. Names that differ only in case count as the same, and two values clash even
// when their types differ, as string "n" and dword "N" do.
TEST(RegistryScript, RefusesFaultsWithTheirPosition) {
  const Refusal cases[] = {
      {"default \"x\"", 1, 1, "only keys"},
      {"key CLSID", 1, 5, "name in quotes"},
      {"key \"\"", 1, 5, "cannot be empty"},
      {"key \"a\\\\b\"", 1, 5, "backslash"},
      {"key \"A\" {\n  string \"\" \"x\"\n}", 2, 10, "use 'default'"},
      {"key \"A\" {\n  dword \"N\" 4294967296\n}", 2, 13, "0 to 4294967295"},
      {"key \"A\" { dword \"N\" \"5\" }", 1, 21, "expected a number"},
      {"key \"A\" { dword \"N\" 12z }", 1, 21, "0 to 4294967295"},
      {"key \"A\" { value \"N\" }", 1, 11, "unknown word 'value'"},
      {"key \"A\" {\n  default \"x\"\n", 3, 1, "missing '}'"},
      {"key \"A\" { default \"x\" default \"y\" }", 1, 23, "default value is given twice"},
      {"key \"A\" { string \"n\" \"1\" dword \"N\" 2 }", 1, 26, "'N' is given twice"},
      {"key \"A\"\nkey \"a\"", 2, 1, "'a' is given twice"},
      {"key \"A\" { key \"b\" key \"B\" }", 1, 19, "'B' is given twice"},
      {"key \"A\" { default \"x }", 1, 19, "closing quote"},
      {"key \"A\" { default \"a\nb\" }", 1, 21, "control character"},
      {"key \"A\" { default \"a\\nb\" }", 1, 21, "may follow a backslash"},
      {"key \"A\" { default \"100%\" }", 1, 23, "percent sign"},
      {"key \"A\" { default \"%MO-DULE%\" }", 1, 20, "percent sign"},
      {"key \"A\" ; ", 1, 9, "unexpected character"},
  };
  for (const Refusal& c : cases) {
    RegistryScript script;
    RegistryScriptError error;
    EXPECT_FALSE(ParseRegistryScript(c.text, &script, &error)) << c.text;
    EXPECT_EQ(c.line, error.line) << c.text;
    EXPECT_EQ(c.column, error.column) << c.text;
    // Only a part of the message is compared, so the rest of its wording may change without
    // breaking the table.
    EXPECT_NE(std::string::npos, error.message.find(c.message)) << c.text << ": " << error.message;
  }
}

TEST(RegistryScript, KeysNestOnlyToTheLimit) {
  // Opens the given number of keys inside one another and then closes them all. Depth 2 gives key
  // "k" {key "k" {}}.
  auto nested = [](std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "key \"k\" {";
    return text + std::string(depth, '}');
  };
  RegistryScript script;
  RegistryScriptError error;
  // The limit itself is allowed, and one level more is refused.
  EXPECT_TRUE(ParseRegistryScript(nested(kRegistryScriptMaxDepth), &script, &error));
  EXPECT_FALSE(ParseRegistryScript(nested(kRegistryScriptMaxDepth + 1), &script, &error));
  EXPECT_NE(std::string::npos, error.message.find("too deep"));
}

// The printed form puts values before subkeys, writes numbers in decimal, so 0x1F becomes 31, and
// leaves out comments and empty braces. Quotes and backslashes are escaped again, and replacement
// words stay as written.
TEST(RegistryScript, PrintsTheCanonicalFormThatParsesBack) {
  const RegistryScript script = Parse(kServerScript);
  const std::string printed = PrintRegistryScript(script);
  EXPECT_EQ(R"(key "CLSID" keep {
  key "%CLSID%" replace {
    default "Meter Class"
    string "AppID" "%APPID%"
    dword "Flags" 31
    dword "Count" 4294967295
    key "InprocServer32" {
      default "%MODULE%"
      string "ThreadingModel" "Both"
    }
  }
}
key "Meter.Meter.1" {
  default "say \"hi\" \\ 100%%"
}
key "Empty"
key "Bare"
)",
            printed);
  // The scripts are equal although InprocServer32 has moved below the values, because the order
  // between values and subkeys is not part of the parsed script.
  EXPECT_EQ(script, Parse(printed));
}

// MODULE holds backslashes, so it can stand in a value but not in a key name. The tests below rely
// on both.
const RegistryReplacements kWords = {
    {"MODULE", "Z:\\drivers\\meter.dll"},
    {"APPID", "{8c1e4b3a-0d2f-4e6b-9a7c-5f3e2d1c0b9a}"},
    {"CLSID", "{11111111-2222-3333-4444-555555555555}"},
};

// Words are replaced in key names as well as in values, and a doubled percent sign becomes a
// single one, so "100%%" ends as "100%".
TEST(RegistryScript, ExpandsReplacementWordsEverywhere) {
  RegistryScript expanded;
  std::string message;
  ASSERT_TRUE(ExpandRegistryScript(Parse(kServerScript), kWords, &expanded, &message)) << message;
  const RegistryKey& cls = expanded.keys[0].keys[0];
  EXPECT_EQ("{11111111-2222-3333-4444-555555555555}", cls.name);
  EXPECT_EQ("Z:\\drivers\\meter.dll", cls.keys[0].values[0].text);
  EXPECT_EQ("{8c1e4b3a-0d2f-4e6b-9a7c-5f3e2d1c0b9a}", cls.values[1].text);
  EXPECT_EQ("say \"hi\" \\ 100%", expanded.keys[1].values[0].text);
}

// These scripts all parse. They fail only on expansion, when the words are looked up and the
// finished key names are checked.
TEST(RegistryScript, ExpansionRefusesUnknownWordsAndBadKeyNames) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"key \"A\" { default \"%TYPELIB%\" }", "%TYPELIB%"},
      {"key \"%module%\"", "%module%"},               // words are matched exactly
      {"key \"x%MODULE%\"", "single name"},           // the path holds backslashes
      {"key \"%EMPTY%\"", "single name"},
      {"key \"%LONG%\"", "single name"},
  };
  // A copy is extended so that the shared table stays as it is for the other tests.
  RegistryReplacements words = kWords;
  words["EMPTY"] = "";
  // An expanded key name may have at most 255 characters, so 256 is the shortest length that
  // fails. The same word is shortened to 255 below and then accepted.
  words["LONG"] = std::string(256, 'k');
  for (const Case& c : cases) {
    RegistryScript expanded;
    std::string message;
    EXPECT_FALSE(ExpandRegistryScript(Parse(c.text), words, &expanded, &message)) << c.text;
    EXPECT_NE(std::string::npos, message.find(c.message)) << c.text << ": " << message;
  }
  words["LONG"] = std::string(255, 'k');
  RegistryScript expanded;
  std::string message;
  EXPECT_TRUE(ExpandRegistryScript(Parse("key \"%LONG%\""), words, &expanded, &message));
}

TEST(RegistryScript, ExpandedTextIsNotExpandedAgain) {
  std::string out, unknown;
  // The replacement for W is itself "%W%". It goes into the result as it is, which also keeps a
  // word that refers to itself from expanding without end.
  ASSERT_TRUE(ExpandRegistryText("a%W%b%%", {{"W", "%W%"}}, &out, &unknown));
  EXPECT_EQ("a%W%b%", out);
}

}  // namespace
