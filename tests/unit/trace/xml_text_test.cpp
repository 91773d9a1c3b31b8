/*
 * Checks how text becomes safe to place in XML: escaping attribute values, converting UTF-16 to
 * UTF-8 and turning Windows paths into file URIs. Expected strings fix the exact bytes, while the
 * round trip through the test reader shows that a parser gets the original value back. Characters
 * that XML or UTF-8 does not allow become U+FFFD, the bytes EF BF BD.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/portable/xml_text.h"
#include "tests/xml/mini_xml.h"

namespace {

// The value as an XML parser reads it back from <e a="..."/>.
std::string RoundTrip(const std::string& value) {
  const std::string document = "<e a=\"" + EscapeXmlAttributeValue(value) + "\"/>";
  mini_xml::Document parsed;
  std::string error;
  EXPECT_TRUE(mini_xml::Parse(document, &parsed, &error)) << error << " in " << document;
  const std::string* a = parsed.root.Attribute("a");
  // A missing attribute gives a marker text, so the caller's comparison fails instead of a null
  // pointer being read.
  return a ? *a : std::string("(missing)");
}

}  // namespace

TEST(XmlText, AttributeEscapes) {
  // Malformed UTF-8 is replaced byte by byte, so a cut sequence of two bytes gives two U+FFFD.
  // U+FFFE is well-formed UTF-8 but not an XML character, so its three bytes give just one.
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"a\"b", "a&quot;b"},
      {"x<y", "x&lt;y"},
      {"R&D", "R&amp;D"},
      {"a>b", "a&gt;b"},
      {"it's", "it's"},
      {"tab\there", "tab&#9;here"},
      {"line\r\nnext", "line&#13;&#10;next"},
      {std::string("nul\0x", 5), "nul\xEF\xBF\xBDx"},
      {"bell\x07", "bell\xEF\xBF\xBD"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},                 // é kept as UTF-8
      {"\xF0\x9F\x99\x82", "\xF0\x9F\x99\x82"},       // U+1F642 kept
      {"bad\xFFz", "bad\xEF\xBF\xBDz"},               // not UTF-8
      {"cut\xE2\x82", "cut\xEF\xBF\xBD\xEF\xBF\xBD"},  // truncated sequence
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},       // overlong "/"
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // an encoded surrogate
      {"\xEF\xBF\xBE", "\xEF\xBF\xBD"},               // U+FFFE
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeXmlAttributeValue(c.in), c.out) << c.in;
}

TEST(XmlText, EscapedValuesReadBackUnchanged) {
  // Tab, CR and LF come back only because they are written as character references; the "&" of
  // "&amp;" is itself escaped, so it is not decoded into a bare "&".
  for (const std::string value : {"a\"b<c>&d", "tab\tcr\rlf\n", "caf\xC3\xA9 \xF0\x9F\x99\x82",
                                  "&amp; stays text", "]]>", "'single'"}) {
    EXPECT_EQ(RoundTrip(value), value);
  }
}

TEST(XmlText, Utf16ConvertsDirectly) {
  const char16_t text[] = {u'A', 0x00E9, 0x20AC, 0xD83D, 0xDE42, 0};
  // The length of 5 leaves out the final 0. The pair D83D DE42 combines to 0x10000 + 0xF400 +
  // 0x242 = U+1F642.
  EXPECT_EQ(Utf16ToUtf8(text, 5), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x99\x82");
  const char16_t lone[] = {u'x', 0xD800, u'y', 0xDC00};
  EXPECT_EQ(Utf16ToUtf8(lone, 4), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
  const char16_t highAtEnd[] = {0xDBFF};
  // The high surrogate is the last unit, so the converter must check the length before it looks
  // for the second half.
  EXPECT_EQ(Utf16ToUtf8(highAtEnd, 1), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToUtf8(nullptr, 0), "");
}

TEST(XmlText, FileUriOfWindowsPaths) {
  const struct {
    const char* path;
    const char* uri;
  } cases[] = {
      {"C:\\Program Files\\IVI\\Components\\Tessaly Works\\trace.xslt",
       "file:///C:/Program%20Files/IVI/Components/Tessaly%20Works/trace.xslt"},
      {"\\\\host\\share\\t.xslt", "file://host/share/t.xslt"},
      {"D:/a&b/<x>\"#?%.xslt", "file:///D:/a%26b/%3Cx%3E%22%23%3F%25.xslt"},
      {"C:\\caf\xC3\xA9.xslt", "file:///C:/caf%C3%A9.xslt"},
  };
  for (const auto& c : cases) EXPECT_EQ(FileUriFromPath(c.path), c.uri) << c.path;
  // Nothing in the URI needs escaping again inside the stylesheet instruction.
  const std::string uri = FileUriFromPath("C:\\x\"y'z&<>?.xslt");
  // Quotes, "&", "<" and ">" are already percent-encoded, so escaping finds nothing to change.
  EXPECT_EQ(EscapeXmlAttributeValue(uri), uri);
  EXPECT_EQ(uri.find("?>"), std::string::npos);
}
