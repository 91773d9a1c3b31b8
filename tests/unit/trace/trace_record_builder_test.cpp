/*
 * Checks the exact text a record builder produces and that a file put together from its pieces
 * parses as XML. Two builders work side by side: a root at depth 0, whose start tag stays open
 * until the first child or the end, and a record at depth 1 that holds one method call. TakeText
 * hands over what has gathered and empties the builder, so the root's text can be written in
 * pieces around the records.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/portable/trace_record_builder.h"
#include "tests/xml/mini_xml.h"

namespace {

// The record of a get_Cache call that returned true, as the method trace writes it.
void WriteGetCacheRecord(TraceRecordBuilder& b) {
  // Begin and end calls pair up, and each attribute follows directly on its element's begin, while
  // that start tag is still open.
  b.BeginElement("Method", true);
  b.WriteAttribute("Name", "get_Cache");
  b.WriteAttribute("Interface", "IIviDriverOperation");
  b.BeginElement("Parameter", true);
  b.WriteAttribute("Name", "val");
  b.WriteAttribute("Direction", "Out");
  b.WriteAttribute("Value", "true");
  b.WriteAttribute("DataType", "Boolean");
  b.EndElement(true);
  b.BeginElement("HRESULT", true);
  b.WriteAttribute("Value", "0x00000000");
  b.EndElement(true);
  b.EndElement(true);
}

}  // namespace

TEST(TraceRecordBuilder, LayoutOfOneRecordUnderTheRoot) {
  TraceRecordBuilder root(0);
  root.BeginElement("TraceRecords", false);
  // The closing bracket is held back, since it is not yet known whether a child follows or the
  // element ends as "/>".
  EXPECT_EQ(root.TakeText(), "<TraceRecords");
  // The starting depth of 1 indents Method by one tab and its children by two.
  TraceRecordBuilder record(1);
  WriteGetCacheRecord(record);
  EXPECT_EQ(record.OpenElements(), 0);
  EXPECT_EQ(record.Text(),
            "\t<Method Name=\"get_Cache\" Interface=\"IIviDriverOperation\">\r\n"
            "\t\t<Parameter Name=\"val\" Direction=\"Out\" Value=\"true\" DataType=\"Boolean\"/>\r\n"
            "\t\t<HRESULT Value=\"0x00000000\"/>\r\n"
            "\t</Method>\r\n");
  // Must come before the first record's text is written to the file: it supplies the ">" that ends
  // the root's start tag. The earlier TakeText emptied the builder, so nothing else comes out.
  root.PrepareForChild(false);
  EXPECT_EQ(root.TakeText(), ">\r\n");
  root.EndElement(false);
  EXPECT_EQ(root.TakeText(), "</TraceRecords>\r\n");
}

TEST(TraceRecordBuilder, RootWithoutRecordsClosesItself) {
  TraceRecordBuilder root(0);
  root.BeginElement("TraceRecords", false);
  root.EndElement(false);
  EXPECT_EQ(root.TakeText(), "<TraceRecords/>\r\n");
}

TEST(TraceRecordBuilder, ListenerTextStartsWithTheMethodTag) {
  TraceRecordBuilder record(1);
  record.SetListening(true);
  WriteGetCacheRecord(record);
  const std::string text = record.TakeListenerText();
  // rfind with position 0 can match only at the start, so this is a starts-with test.
  EXPECT_EQ(text.rfind("<Method Name=\"get_Cache\"", 0), 0u) << text;
  // Only the first tab is dropped; the inner lines keep their indentation.
  EXPECT_EQ(text, record.Text().substr(1));
  // Taking the listener text empties it, so the same record is not delivered twice.
  EXPECT_EQ(record.TakeListenerText(), "");
}

TEST(TraceRecordBuilder, NothingForListenersWhileNotListening) {
  TraceRecordBuilder record(1);
  WriteGetCacheRecord(record);
  EXPECT_EQ(record.TakeListenerText(), "");
}

TEST(TraceRecordBuilder, NestedMethodGoesInsideTheOuterOne) {
  TraceRecordBuilder record(1);
  record.BeginElement("Method", true);
  record.WriteAttribute("Name", "ResetWithDefaults");
  // The outer Method is still open, so the same calls now write one level deeper, with three tabs
  // before Parameter.
  WriteGetCacheRecord(record);
  record.EndElement(true);
  EXPECT_EQ(record.Text(),
            "\t<Method Name=\"ResetWithDefaults\">\r\n"
            "\t\t<Method Name=\"get_Cache\" Interface=\"IIviDriverOperation\">\r\n"
            "\t\t\t<Parameter Name=\"val\" Direction=\"Out\" Value=\"true\" DataType=\"Boolean\"/>\r\n"
            "\t\t\t<HRESULT Value=\"0x00000000\"/>\r\n"
            "\t\t</Method>\r\n"
            "\t</Method>\r\n");
}

TEST(TraceRecordBuilder, AttributesOnlyInsideAnOpenStartTag) {
  TraceRecordBuilder record(1);
  // No element is open yet, so the attribute is dropped without a trace in the text.
  record.WriteAttribute("Lost", "1");
  record.BeginElement("Method", true);
  record.BeginElement("Parameter", true);
  record.EndElement(true);
  record.WriteAttribute("Late", "1");  // the Method start tag is already closed
  record.EndElement(true);
  EXPECT_EQ(record.Text(), "\t<Method>\r\n\t\t<Parameter/>\r\n\t</Method>\r\n");
}

TEST(TraceRecordBuilder, EndAndPopOnAnEmptyStackDoNothing) {
  TraceRecordBuilder record(1);
  EXPECT_FALSE(record.PopElement());
  // An unmatched end must neither write a tag nor take the count of open elements below 0.
  record.EndElement(true);
  EXPECT_EQ(record.Text(), "");
  EXPECT_EQ(record.OpenElements(), 0);
}

TEST(TraceRecordBuilder, ValuesWithMarkupLeaveTheDocumentWellFormed) {
  TraceRecordBuilder root(0);
  root.BeginElement("TraceRecords", false);
  std::string file = "<?xml version=\"1.0\"?>\r\n" + root.TakeText();
  TraceRecordBuilder record(1);
  record.BeginElement("Method", true);
  record.WriteAttribute("Name", "put_Name");
  record.BeginElement("Parameter", true);
  record.WriteAttribute("Value", "say \"<hi>\" & \"bye\"");
  record.EndElement(true);
  record.EndElement(true);
  root.PrepareForChild(false);
  // The order matters: the end of the root's start tag first, then the record, and the root's end
  // tag last.
  file += root.TakeText() + record.TakeText();
  root.EndElement(false);
  file += root.TakeText();
  mini_xml::Document d;
  std::string error;
  ASSERT_TRUE(mini_xml::Parse(file, &d, &error)) << error << "\n" << file;
  EXPECT_EQ(*d.root.children.at(0).children.at(0).Attribute("Value"), "say \"<hi>\" & \"bye\"");
}
