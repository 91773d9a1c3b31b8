// Parser of the registry-script language (see registry_script.h): a tokenizer over the
// text and a recursive descent over keys, bounded in depth.
#include <cctype>
#include <limits>

#include "platform/com_support/portable/registry_script.h"
#include "platform/com_support/portable/registry_script_names.h"

namespace {

// The position is that of the token's first character. In a text, %WORD% and %% are kept as
// written, because replacement happens only when the script is expanded.
struct Token {
  enum class Kind { kEnd, kWord, kText, kNumber, kOpen, kClose };
  Kind kind = Kind::kEnd;
  std::string value;  // word, text (escapes resolved) or number digits
  std::size_t line = 1;
  std::size_t column = 1;
};

// Looks one token ahead: token_ is the token not yet consumed. Script, Key and Entry start on the
// first token of their construct and, on success, leave token_ on the first one after it. Each
// failure writes the error and returns false, which the callers pass straight up, so the first
// error is the one reported.
class Parser {
 public:
  Parser(const std::string& text, RegistryScriptError* error) : text_(text), error_(error) {}

  bool Script(RegistryScript* script) {
    if (!Next()) return false;
    while (token_.kind != Token::Kind::kEnd) {
      if (token_.kind != Token::Kind::kWord || token_.value != "key") {
        return Fail(token_, "a script holds only keys; expected 'key'");
      }
      // Key moves token_ past the whole key, so the place of the word "key" is kept for the
      // duplicate message.
      const Token start = token_;
      RegistryKey key;
      if (!Key(&key, 1)) return false;
      if (!AddKey(&script->keys, std::move(key), start)) return false;
    }
    return true;
  }

 private:
  // After "key" has been seen as the current token.
  bool Key(RegistryKey* key, std::size_t depth) {
    // Top-level keys have depth 1, so 32 nested levels pass and the 33rd fails. This bounds the
    // recursion between Key and Entry, whatever the input.
    if (depth > kRegistryScriptMaxDepth) return Fail(token_, "keys nest too deep");
    if (!Next()) return false;
    if (token_.kind != Token::Kind::kText) return Fail(token_, "expected the key's name in quotes");
    if (token_.value.empty()) return Fail(token_, "a key name cannot be empty");
    if (token_.value.find('\\') != std::string::npos) {
      return Fail(token_, "a key name cannot hold a backslash");
    }
    key->name = token_.value;
    if (!Next()) return false;
    if (token_.kind == Token::Kind::kWord && (token_.value == "keep" || token_.value == "replace")) {
      key->mode = token_.value == "keep" ? RegistryKeyMode::kKeep : RegistryKeyMode::kReplace;
      if (!Next()) return false;
    }
    // The braces are optional. Without them token_ already belongs to what follows the key, so it
    // must not be advanced.
    if (token_.kind != Token::Kind::kOpen) return true;
    if (!Next()) return false;
    // The end of the text needs no test here: Entry refuses it with "missing '}'", which ends the
    // loop.
    while (token_.kind != Token::Kind::kClose) {
      if (!Entry(key, depth)) return false;
    }
    return Next();
  }

  bool Entry(RegistryKey* key, std::size_t depth) {
    if (token_.kind != Token::Kind::kWord) {
      return Fail(token_, token_.kind == Token::Kind::kEnd ? "missing '}'"
                                                            : "expected key, default, string or dword");
    }
    const Token start = token_;
    if (start.value == "key") {
      RegistryKey sub;
      if (!Key(&sub, depth + 1)) return false;
      // No Next here, unlike for values: Key has already stepped past the subkey.
      return AddKey(&key->keys, std::move(sub), start);
    }
    RegistryValue value;
    if (start.value == "default") {
      if (!Next() || !Expect(Token::Kind::kText, "expected the default value in quotes")) return false;
      value.text = token_.value;
    } else if (start.value == "string" || start.value == "dword") {
      if (!Next() || !Expect(Token::Kind::kText, "expected the value's name in quotes")) return false;
      // An empty name marks the default value in RegistryValue, so a named value must not have
      // one.
      if (token_.value.empty()) return Fail(token_, "a named value needs a name; use 'default'");
      value.name = token_.value;
      if (!Next()) return false;
      if (start.value == "string") {
        if (!Expect(Token::Kind::kText, "expected the string in quotes")) return false;
        value.text = token_.value;
      } else {
        value.type = RegistryValue::Type::kDword;
        if (!Expect(Token::Kind::kNumber, "expected a number")) return false;
        if (!Number(token_.value, &value.number)) {
          return Fail(token_, "a dword is 0 to 4294967295");
        }
      }
    } else {
      return Fail(start, "unknown word '" + start.value + "'");
    }
    // Strings and dwords share one set of names. The default value's empty name matches only
    // another default, so the same test finds a default given twice.
    for (const RegistryValue& other : key->values) {
      if (SameRegistryName(other.name, value.name)) {
        return Fail(start, value.name.empty() ? "the default value is given twice"
                                              : "value '" + value.name + "' is given twice");
      }
    }
    key->values.push_back(std::move(value));
    // The value's last token is still the current one and is consumed here.
    return Next();
  }

  bool AddKey(std::vector<RegistryKey>* keys, RegistryKey key, const Token& start) {
    for (const RegistryKey& other : *keys) {
      if (SameRegistryName(other.name, key.name)) {
        return Fail(start, "key '" + key.name + "' is given twice at one level");
      }
    }
    keys->push_back(std::move(key));
    return true;
  }

  // Takes the characters Run collected, which may include letters and underscores that are no
  // digits. "0x1F" gives 1, then 1 * 16 + 15 = 31. A bare "0x" is too short to count as
  // hexadecimal and fails at the x.
  static bool Number(const std::string& digits, std::uint32_t* number) {
    const bool hex = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    const unsigned base = hex ? 16 : 10;
    std::uint64_t value = 0;
    for (std::size_t i = hex ? 2 : 0; i < digits.size(); ++i) {
      const char c = digits[i];
      unsigned digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<unsigned>(c - '0');
      } else if (hex && std::isxdigit(static_cast<unsigned char>(c))) {
        digit = static_cast<unsigned>(std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
      } else {
        return false;
      }
      value = value * base + digit;
      // Testing after each digit keeps value within 32 bits before the next multiplication, so the
      // 64-bit arithmetic cannot wrap, however many digits there are.
      if (value > std::numeric_limits<std::uint32_t>::max()) return false;
    }
    *number = static_cast<std::uint32_t>(value);
    return true;
  }

  bool Expect(Token::Kind kind, const char* message) {
    return token_.kind == kind || Fail(token_, message);
  }

  bool Fail(const Token& at, const std::string& message) {
    return FailAt(at.line, at.column, message);
  }
  bool FailAt(std::size_t line, std::size_t column, const std::string& message) {
    if (error_ != nullptr) *error_ = RegistryScriptError{line, column, message};
    return false;
  }

  // Moves to the next token; false on a lexical error.
  bool Next() {
    SkipBlanksAndComments();
    // A fresh token drops the previous value, which Text builds up by appending, and has the kind
    // kEnd. At the end of the text it is returned as it is, so further calls keep giving kEnd.
    token_ = Token();
    token_.line = line_;
    token_.column = pos_ - lineStart_ + 1;
    if (pos_ >= text_.size()) return true;
    const char c = text_[pos_];
    if (c == '{' || c == '}') {
      token_.kind = c == '{' ? Token::Kind::kOpen : Token::Kind::kClose;
      ++pos_;
      return true;
    }
    if (c == '"') return Text();
    // The cast matters for bytes of 0x80 and above: the character functions are undefined for
    // negative values other than EOF.
    if (std::isalpha(static_cast<unsigned char>(c))) return Run(Token::Kind::kWord);
    if (std::isdigit(static_cast<unsigned char>(c))) return Run(Token::Kind::kNumber);
    return Fail(token_, "unexpected character");
  }

  void SkipBlanksAndComments() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      // The line end is left for the next round, where the branch below counts the line.
      if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (c == '\n') {
        ++pos_;
        ++line_;
        lineStart_ = pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else {
        return;
      }
    }
  }

  // A word or a number: letters and digits (and x for hexadecimal numbers).
  bool Run(Token::Kind kind) {
    token_.kind = kind;
    const std::size_t start = pos_;
    // Letters are taken into numbers too, so "12ab" is one token that Number refuses, not a number
    // followed by a word.
    while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) ||
                                   text_[pos_] == '_')) {
      ++pos_;
    }
    token_.value = text_.substr(start, pos_ - start);
    return true;
  }

  // An unclosed text is reported at its opening quote, which token_ still points to; other errors
  // are reported at the offending character.
  bool Text() {
    token_.kind = Token::Kind::kText;
    ++pos_;  // the opening quote
    for (;;) {
      if (pos_ >= text_.size()) return Fail(token_, "text without its closing quote");
      const char c = text_[pos_];
      const std::size_t column = pos_ - lineStart_ + 1;
      if (c == '"') {
        ++pos_;
        break;
      }
      // Line ends are refused here as well, so a text stays on one line and line_ and lineStart_
      // remain right without being updated in this loop.
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
        return FailAt(line_, column, "control character in a text");
      }
      if (c == '\\') {
        // A backslash as the last character gives '\0', which is refused like any other wrong
        // escape.
        const char escaped = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
        if (escaped != '\\' && escaped != '"') {
          return FailAt(line_, column, "only \\\\ and \\\" may follow a backslash");
        }
        token_.value.push_back(escaped);
        pos_ += 2;
        continue;
      }
      if (c == '%') {
        const std::size_t length = RegistryWordLength(text_, pos_);
        if (length == 0) {
          return FailAt(line_, column, "a percent sign starts %WORD% or %%");
        }
        // Copied whole, both signs of %% included, so that expansion can still tell a literal
        // percent sign from the start of a word.
        token_.value.append(text_, pos_, length);
        pos_ += length;
        continue;
      }
      token_.value.push_back(c);
      ++pos_;
    }
    return true;
  }

  // Held by reference: the text must outlive the parser.
  const std::string& text_;
  RegistryScriptError* error_;
  Token token_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  // Offset of the current line's first byte; columns are pos_ - lineStart_ + 1.
  std::size_t lineStart_ = 0;
};

}  // namespace

bool ParseRegistryScript(const std::string& text, RegistryScript* script,
                         RegistryScriptError* error) {
  // Parsing into a local leaves the caller's script untouched when the text is refused.
  RegistryScript parsed;
  Parser parser(text, error);
  if (!parser.Script(&parsed)) return false;
  *script = std::move(parsed);
  return true;
}
