/*
 * Turns UTF-16 text, UTF-8 text and Windows paths into strings that fit an XML file. UTF-16 is
 * joined into code points and encoded again by AppendCodePoint; attribute text is decoded one
 * sequence at a time by DecodeUtf8, then escaped, replaced or copied. The path conversion works on
 * single bytes and never decodes. No state is kept between calls.
 */
#include "framework/portable/xml_text.h"

#include <cstdint>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Picks the shortest UTF-8 form by range, then spreads the bits six at a time over the
// continuation bytes: U+20AC takes the three-byte branch and becomes E2 82 AC. The caller must
// pass no surrogate and nothing above 0x10FFFF, as neither is checked here.
void AppendCodePoint(std::string& out, char32_t c) {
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

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The Char production of XML 1.0.
bool IsXmlChar(char32_t c) {
  if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
  if (c <= 0xD7FF) return true;
  if (c < 0xE000) return false;
  if (c <= 0xFFFD) return true;
  return c >= 0x10000 && c <= 0x10FFFF;
}

// Decodes one UTF-8 sequence at text[*pos]; a malformed or overlong sequence, or an
// encoded surrogate, yields U+FFFD and consumes one byte.
char32_t DecodeUtf8(std::string_view text, std::size_t* pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // This byte is read unchecked, so *pos must lie inside the text.
  const unsigned char lead = byte(*pos);
  if (lead < 0x80) {
    ++*pos;
    return lead;
  }
  std::size_t count = 0;
  char32_t c = 0;
  // The smallest code point that needs this length: C0 AF decodes to 0x2F, below 0x80, and is
  // refused as overlong.
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    count = 1, c = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    count = 2, c = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    count = 3, c = lead & 0x07, minimum = 0x10000;
  } else {
    ++*pos;
    return kReplacement;
  }
  if (*pos + count >= text.size()) {  // fewer continuation bytes than the lead announces
    ++*pos;
    return kReplacement;
  }
  for (std::size_t i = 1; i <= count; ++i) {
    const unsigned char next = byte(*pos + i);
    if ((next & 0xC0) != 0x80) {
      // Only the lead byte is skipped, so valid text right after it survives: E2 41 78 gives
      // U+FFFD, then "A" and "x".
      ++*pos;
      return kReplacement;
    }
    c = (c << 6) | (next & 0x3F);
  }
  if (c < minimum || c > 0x10FFFF || IsHighSurrogate(c) || IsLowSurrogate(c)) {
    ++*pos;
    return kReplacement;
  }
  *pos += count + 1;
  return c;
}

bool IsUriKept(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/' || c == ':';
}

}  // namespace

void AppendUtf16AsUtf8(std::string& out, const char16_t* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    char32_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < length && IsLowSurrogate(text[i + 1])) {
      // Each half carries ten bits above the 0x10000 base: D83D DE00 gives 0x10000 + 0xF400 +
      // 0x200 = U+1F600. The second unit is then skipped, or it would be replaced as unpaired.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      c = kReplacement;
    }
    AppendCodePoint(out, c);
  }
}

std::string Utf16ToUtf8(const char16_t* text, std::size_t length) {
  std::string out;
  // Exact for ASCII; other text makes the string grow.
  out.reserve(length);
  AppendUtf16AsUtf8(out, text, length);
  return out;
}

void AppendXmlAttributeValue(std::string& out, std::string_view utf8) {
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t start = pos;
    const char32_t c = DecodeUtf8(utf8, &pos);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default:
        // Catches characters that are valid UTF-8 but barred from XML, such as U+0001.
        if (!IsXmlChar(c)) {
          AppendCodePoint(out, kReplacement);
        } else if (c == kReplacement) {
          AppendCodePoint(out, c);  // also stands for a malformed byte, never copied

        } else {
          // The sequence has passed decoding, so its original bytes are copied without encoding
          // them again.
          out.append(utf8.substr(start, pos - start));
        }
    }
  }
}

std::string EscapeXmlAttributeValue(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  AppendXmlAttributeValue(out, utf8);
  return out;
}

std::string FileUriFromPath(std::string_view utf8Path) {
  std::string path(utf8Path);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  std::string out;
  std::size_t start = 0;
  if (path.size() >= 2 && path[0] == '/' && path[1] == '/') {
    out = "file://";  // a UNC path: its host follows
    start = 2;
  } else {
    out = "file:///";
    while (start < path.size() && path[start] == '/') ++start;
  }
  static const char kHex[] = "0123456789ABCDEF";
  for (std::size_t i = start; i < path.size(); ++i) {
    // Unsigned, since a negative char would give a negative index into kHex. A two-byte character
    // becomes two escapes, C3 A9 giving "%C3%A9", and a "%" already in the path becomes "%25".
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (IsUriKept(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}
