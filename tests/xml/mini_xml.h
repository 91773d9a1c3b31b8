// A small XML 1.0 reader for tests: checks that a document is well-formed (one root, matched
// tags, unique attributes, quoted values without "<", known entity references, character
// references and raw characters that XML allows, valid UTF-8) and gives its element tree
// with attribute values as a conforming parser reports them (references replaced, literal
// tab, CR and LF normalised to blanks). No DTD, no namespaces: the trace file uses neither.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mini_xml {

// One node of the tree. It owns its children by value, so copying an element copies its whole
// subtree.
struct Element {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<Element> children;
  std::string text;  // character data directly inside, concatenated

  // Linear search by exact name. Null means the attribute is absent, which differs from a pointer
  // to an empty value. The pointer holds only as long as the attribute list is not changed.
  const std::string* Attribute(std::string_view attributeName) const {
    for (const auto& a : attributes) {
      if (a.first == attributeName) return &a.second;
    }
    return nullptr;
  }
};

// Processing instructions from before and after the root share one list, in document order. The
// XML declaration is not among them.
struct Document {
  std::vector<std::pair<std::string, std::string>> processingInstructions;  // target, data
  Element root;
};

// Recursive descent over one cursor, pos_, a byte offset into the text. A parsing method that
// finds a problem calls Error, which clears ok_; loops and callers test ok_ and unwind. The reader
// keeps a view, not a copy, so the text must outlive it.
class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  // True and the document when well-formed; false and a reason otherwise.
  bool Parse(Document* document, std::string* error) {
    // Resets the reader but not the document, to which the parse appends: pass a fresh one. After
    // a failure it holds whatever was read up to then.
    ok_ = true;
    pos_ = 0;
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    // The blank after "<?xml" tells the declaration from a processing instruction such as
    // "<?xml-stylesheet". It is accepted at this place alone; further on, SkipMisc refuses the
    // target "xml" as reserved.
    if (s_.substr(pos_, 5) == "<?xml" && pos_ + 5 < s_.size() && IsSpace(s_[pos_ + 5])) {
      const std::size_t end = s_.find("?>", pos_);
      if (end == std::string_view::npos) return Fail("unended XML declaration", error);
      pos_ = end + 2;
    }
    SkipMisc(document);
    if (!ok_) return Fail(reason_, error);
    // A DOCTYPE passes this test and fails in ParseElement, since '!' cannot start a name.
    if (pos_ >= s_.size() || s_[pos_] != '<') return Fail("no root element", error);
    ParseElement(&document->root, 0);
    if (!ok_) return Fail(reason_, error);
    SkipMisc(document);
    if (!ok_) return Fail(reason_, error);
    if (pos_ != s_.size()) return Fail("content after the root element", error);
    return true;
  }

 private:
  static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  // Works on bytes: those from 0x80 up belong to multi-byte UTF-8 characters and count as part of
  // a name.
  static bool IsNameStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
  }
  static bool IsNameChar(unsigned char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
  }
  // Leaves out most control characters, the surrogates 0xD800 to 0xDFFF, and 0xFFFE and 0xFFFF.
  // Raw characters and character references both go through this test.
  static bool IsXmlChar(std::uint32_t c) {
    if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
    if (c <= 0xD7FF) return true;
    if (c < 0xE000) return false;
    if (c <= 0xFFFD) return true;
    return c >= 0x10000 && c <= 0x10FFFF;
  }
  // The caller has checked c with IsXmlChar. For example 0x20AC takes the three-byte branch and
  // gives E2 82 AC.
  static void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  // Adds the cursor to the reason: empty text gives "no root element at byte 0".
  bool Fail(const std::string& why, std::string* error) {
    if (error) *error = why + " at byte " + std::to_string(pos_);
    return false;
  }
  // Keeps the first reason. Callers may run on a little after a failure and report again: in <a
  // 1="x"> "name expected" is followed by "'=' expected", and the first one is what the user sees.
  void Error(const char* why) {
    if (ok_) reason_ = why;
    ok_ = false;
  }

  // One raw character (valid UTF-8 and an XML character), appended to out.
  void TakeChar(std::string* out) {
    // Needs pos_ inside the text. The cursor moves only once the whole character has passed; a
    // null out checks without storing.
    const unsigned char lead = static_cast<unsigned char>(s_[pos_]);
    std::size_t count = 0;
    std::uint32_t c = 0, minimum = 0;
    if (lead < 0x80) {
      c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      count = 1, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      count = 2, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      count = 3, c = lead & 0x07, minimum = 0x10000;
    } else {
      return Error("byte that is not UTF-8");
    }
    // The last byte of the sequence is at pos_ + count, which must lie inside the text before the
    // loop reads it.
    if (count > 0 && pos_ + count >= s_.size()) {
      return Error("truncated UTF-8 sequence");
    }
    for (std::size_t i = 1; i <= count; ++i) {
      const unsigned char next = static_cast<unsigned char>(s_[pos_ + i]);
      if ((next & 0xC0) != 0x80) return Error("bad UTF-8 continuation");
      c = (c << 6) | (next & 0x3F);
    }
    // The smallest value that needs this many bytes: C0 AF decodes to 0x2F, below 0x80, so it is
    // refused rather than taken as a second spelling of "/".
    if (c < minimum) return Error("overlong UTF-8 sequence");
    if (!IsXmlChar(c)) return Error("character XML does not allow");
    if (out) out->append(s_.substr(pos_, count + 1));
    pos_ += count + 1;
  }

  void SkipSpace() {
    while (pos_ < s_.size() && IsSpace(s_[pos_])) ++pos_;
  }

  void SkipMisc(Document* document) {
    while (ok_) {
      SkipSpace();
      // At the end of the text pos_ equals the size, substr gives an empty view, and the loop
      // leaves through the last branch.
      if (s_.substr(pos_, 4) == "<!--") {
        const std::size_t end = s_.find("-->", pos_ + 4);
        if (end == std::string_view::npos) return Error("unended comment");
        pos_ = end + 3;
      } else if (s_.substr(pos_, 2) == "<?") {
        pos_ += 2;
        std::string target = ParseName();
        if (!ok_) return;
        // Setting bit 0x20 folds the letters to lower case, so "XML" and "Xml" are refused too.
        // Longer targets that begin with xml pass.
        if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' &&
            (target[2] | 0x20) == 'l') {
          return Error("reserved processing-instruction target");
        }
        const std::size_t end = s_.find("?>", pos_);
        if (end == std::string_view::npos) return Error("unended processing instruction");
        std::string data;
        // The blanks after the target separate it from the data and are dropped: <?a b?> gives "a"
        // and "b". SkipSpace cannot run past end, where a '?' stands.
        if (pos_ < end) {
          if (!IsSpace(s_[pos_])) return Error("processing instruction without blank");
          SkipSpace();
        }
        while (ok_ && pos_ < end) TakeChar(&data);
        if (!ok_) return;
        pos_ = end + 2;
        document->processingInstructions.emplace_back(target, data);
      } else {
        return;
      }
    }
  }

  std::string ParseName() {
    const std::size_t start = pos_;
    if (pos_ >= s_.size() || !IsNameStart(static_cast<unsigned char>(s_[pos_]))) {
      Error("name expected");
      return {};
    }
    while (pos_ < s_.size() && IsNameChar(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    return std::string(s_.substr(start, pos_ - start));
  }

  // After "&": a predefined entity or a character reference, appended decoded.
  void ParseReference(std::string* out) {
    // Steps over the '&' on which the caller left the cursor.
    ++pos_;
    const std::size_t end = s_.find(';', pos_);
    // The length limit keeps a stray '&' from pairing with a semicolon far off.
    if (end == std::string_view::npos || end - pos_ > 12) return Error("bad reference");
    const std::string_view body = s_.substr(pos_, end - pos_);
    pos_ = end + 1;
    if (body == "amp") return void(out->append("&"));
    if (body == "lt") return void(out->append("<"));
    if (body == "gt") return void(out->append(">"));
    if (body == "quot") return void(out->append("\""));
    if (body == "apos") return void(out->append("'"));
    // Named entities other than the five above end here, as does a lone "#".
    if (body.size() < 2 || body[0] != '#') return Error("unknown entity");
    const bool hex = body[1] == 'x';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) return Error("empty character reference");
    std::uint32_t c = 0;
    for (char d : digits) {
      int v = -1;
      if (d >= '0' && d <= '9') v = d - '0';
      else if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
      else if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
      // Only a lower-case x selects hexadecimal, so "#X41" is read as decimal and stops at the X.
      if (v < 0) return Error("bad digit in character reference");
      c = c * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
      // Tested after every digit, so c is at most 0x10FFFF before the next multiplication and
      // cannot wrap, however many digits follow. "#65" runs through 6 to 65, the letter A.
      if (c > 0x10FFFF) return Error("character reference out of range");
    }
    if (!IsXmlChar(c)) return Error("character reference to a character XML does not allow");
    AppendUtf8(*out, c);
  }

  std::string ParseAttributeValue() {
    std::string value;
    if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) {
      Error("quoted attribute value expected");
      return value;
    }
    // Remembers which quote opened the value; the other kind is ordinary data inside it.
    const char quote = s_[pos_++];
    while (ok_) {
      if (pos_ >= s_.size()) {
        Error("unended attribute value");
        break;
      }
      const char c = s_[pos_];
      if (c == quote) {
        ++pos_;
        break;
      }
      if (c == '<') {
        Error("'<' in attribute value");
      } else if (c == '&') {
        // The decoded character goes straight into the value, so &lt; gets past the '<' test and
        // &#10; stays a line feed instead of becoming a blank.
        ParseReference(&value);
      } else if (c == '\t' || c == '\r' || c == '\n') {
        // A literal CR LF pair normalises to one blank.
        if (c == '\r' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '\n') ++pos_;
        value += ' ';
        ++pos_;
      } else {
        TakeChar(&value);
      }
    }
    return value;
  }

  void ParseElement(Element* element, int depth) {
    // The root has depth 0. The limit bounds the recursion between ParseElement and ParseContent,
    // and with it the stack.
    if (depth > 1000) return Error("nesting too deep");
    ++pos_;  // '<'
    element->name = ParseName();
    while (ok_) {
      // Noted before the blanks are skipped: <a b="1"c="2"> is refused, while <a > needs no
      // attribute after its blank.
      const bool spaced = pos_ < s_.size() && IsSpace(s_[pos_]);
      SkipSpace();
      if (pos_ >= s_.size()) return Error("unended start tag");
      if (s_.substr(pos_, 2) == "/>") {
        pos_ += 2;
        return;
      }
      if (s_[pos_] == '>') {
        ++pos_;
        break;
      }
      if (!spaced) return Error("blank expected before attribute");
      std::string name = ParseName();
      SkipSpace();
      if (pos_ >= s_.size() || s_[pos_] != '=') return Error("'=' expected");
      ++pos_;
      SkipSpace();
      std::string value = ParseAttributeValue();
      if (!ok_) return;
      // Checked before the name is moved into the list below.
      if (element->Attribute(name)) return Error("attribute given twice");
      element->attributes.emplace_back(std::move(name), std::move(value));
    }
    // Also reached when the element name was bad; ParseContent then returns at once because ok_ is
    // false.
    ParseContent(element, depth);
  }

  void ParseContent(Element* element, int depth) {
    while (ok_) {
      if (pos_ >= s_.size()) return Error("unended element");
      // Plain character data first: every other case begins with one of these.
      if (s_[pos_] != '<' && s_[pos_] != '&' && s_[pos_] != ']') {
        TakeChar(&element->text);
        continue;
      }
      if (s_.substr(pos_, 2) == "</") {
        pos_ += 2;
        const std::string name = ParseName();
        if (!ok_) return;
        if (name != element->name) return Error("end tag does not match");
        SkipSpace();
        if (pos_ >= s_.size() || s_[pos_] != '>') return Error("'>' expected");
        ++pos_;
        return;
      }
      // Must come before the "<!" test, which would match a comment as well. Text on both sides of
      // a comment joins: a<!--x-->b gives "ab".
      if (s_.substr(pos_, 4) == "<!--") {
        const std::size_t end = s_.find("-->", pos_ + 4);
        if (end == std::string_view::npos) return Error("unended comment");
        pos_ = end + 3;
      } else if (s_.substr(pos_, 2) == "<?" || s_.substr(pos_, 2) == "<!") {
        return Error("markup the trace file never holds");
      } else if (s_[pos_] == '<') {
        // The child is filled in place. Its parent's list does not grow until ParseElement
        // returns, so the pointer stays valid during the recursion.
        element->children.emplace_back();
        ParseElement(&element->children.back(), depth + 1);
      } else if (s_[pos_] == '&') {
        ParseReference(&element->text);
      } else if (s_.substr(pos_, 3) == "]]>") {
        return Error("']]>' in character data");
      } else {
        // A ']' that does not begin "]]>" is plain text, so "a]]b" is accepted.
        TakeChar(&element->text);
      }
    }
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  bool ok_ = true;
  std::string reason_;
};

inline bool Parse(std::string_view text, Document* document, std::string* error = nullptr) {
  return Reader(text).Parse(document, error);
}

}  // namespace mini_xml
