// The test reader must refuse what a conforming parser refuses, or the trace tests prove
// nothing.
#include <gtest/gtest.h>

#include "tests/xml/mini_xml.h"

// Each text breaks one rule and is otherwise as plain as possible, so an accepted one points at
// the check that is absent.
TEST(MiniXml, RefusesIllFormedDocuments) {
  const char* const bad[] = {
      "",
      "<a>",
      "<a></b>",
      "<a b=\"1\" b=\"2\"/>",
      "<a b=\"<\"/>",
      "<a b=\"&bogus;\"/>",
      "<a b=\"&#0;\"/>",
      "<a b=\"&#xD800;\"/>",
      "<a b=1/>",
      "<a b=\"x\"c=\"y\"/>",
      "<a/><b/>",
      "<a>\x01</a>",
      "<a>\xFF</a>",
      "<a>x]]>y</a>",
      "<a>&</a>",
      "<a b=\"unended/>",
      "<?xml version=\"1.0\"?><?xml-stylesheet href=\"x\"",
  };
  for (const char* text : bad) {
    // A fresh document for each text keeps what one parse stored from reaching the next.
    mini_xml::Document document;
    EXPECT_FALSE(mini_xml::Parse(text, &document)) << text;
  }
}

TEST(MiniXml, ReadsTreeAttributesAndInstructions) {
  mini_xml::Document d;
  std::string error;
  // ASSERT stops the test here when parsing fails, because the lines below index into vectors that
  // would be empty.
  ASSERT_TRUE(mini_xml::Parse(
      "<?xml version=\"1.0\"?>\r\n<?xml-stylesheet type=\"text/xsl\" href=\"file:///C:/t.xslt\"?>\r\n"
      "<R>\r\n\t<M n=\"a&amp;b&#9;\" m='q\"'>\r\n\t\t<P/>\r\n\t</M>\r\n</R>\r\n",
      &d, &error))
      << error;
  // The text holds two <? ... ?> constructs but one is expected: the XML declaration does not
  // count as a processing instruction.
  ASSERT_EQ(d.processingInstructions.size(), 1u);
  EXPECT_EQ(d.processingInstructions[0].first, "xml-stylesheet");
  EXPECT_EQ(d.processingInstructions[0].second, "type=\"text/xsl\" href=\"file:///C:/t.xslt\"");
  ASSERT_EQ(d.root.children.size(), 1u);
  // The tab survives because it is written as &#9;; XML attribute normalization would turn a
  // literal tab into a space.
  EXPECT_EQ(*d.root.children[0].Attribute("n"), "a&b\t");
  EXPECT_EQ(*d.root.children[0].Attribute("m"), "q\"");
  EXPECT_EQ(d.root.children[0].children[0].name, "P");
}
