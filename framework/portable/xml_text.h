// Text rules of the XML trace file. The file is written in UTF-8: texts that come from COM
// (UTF-16) are converted directly, never through a narrow code page, and every attribute
// value is escaped so that whatever a caller passes, the file stays well-formed XML 1.0.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const char16_t* text, std::size_t length);
void AppendUtf16AsUtf8(std::string& out, const char16_t* text, std::size_t length);

// Appends a UTF-8 text as the value of a double-quoted XML attribute: '&', '<', '>' and '"'
// become entity references; tab, line feed and carriage return become character references
// (an attribute value would otherwise have them normalised to blanks); bytes that are not
// UTF-8 and characters XML 1.0 cannot carry (other control characters, surrogates, U+FFFE,
// U+FFFF) become U+FFFD.
void AppendXmlAttributeValue(std::string& out, std::string_view utf8);
std::string EscapeXmlAttributeValue(std::string_view utf8);

// The file URI of a Windows path given in UTF-8 ("C:\a b\t.xslt" -> "file:///C:/a%20b/t.xslt",
// "\\host\share\t.xslt" -> "file://host/share/t.xslt"). Every byte outside the unreserved
// characters, "/" and ":" is percent-encoded, so the result needs no further escaping in XML.
std::string FileUriFromPath(std::string_view utf8Path);
