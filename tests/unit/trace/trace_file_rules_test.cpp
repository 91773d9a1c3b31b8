/*
 * Pins the rules for naming the trace file and its stylesheet, for deciding when to save and when
 * the size limit is passed, and for formatting numbers in a record. The functions take the clock,
 * folder and times as arguments, so fixed inputs give fixed results with no file or system clock
 * involved. Most cases sit in tables, and the failing row is printed with its inputs.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/portable/trace_file_rules.h"

namespace {
// The one-digit month, minute and second show the zero padding in the default file name, which
// ends in 09_14-05-09 and leaves out the last field.
const TraceClock kClock{2016, 9, 7, 14, 5, 9, 7};
}

TEST(TraceFileRules, TraceFilePaths) {
  const struct {
    const wchar_t* traceName;
    const wchar_t* path;
  } cases[] = {
      {L"mytrace", L"C:\\work\\mytrace.xml"},
      {L"C:\\logs\\run.XML", L"C:\\logs\\run.XML"},
      {L"run.txt", L"C:\\work\\run.txt.xml"},
      {L"sub\\run", L"C:\\work\\sub\\run.xml"},
      {L"\\\\host\\share\\t.xml", L"\\\\host\\share\\t.xml"},
      {L"D:rel", L"D:rel.xml"},
      {L"dir.v2\\name", L"C:\\work\\dir.v2\\name.xml"},
      {L"a.xml.bak", L"C:\\work\\a.xml.bak.xml"},
      {L"", L"C:\\work\\QORBRTDSimulator_2016-09-07_14-05-09.xml"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TraceFilePath(c.traceName, L"QORBRTDSimulator", L"C:\\work", kClock), c.path)
        << std::string(c.traceName, c.traceName + std::wcslen(c.traceName));
  }
  // A folder that already ends in a backslash must not get a second one.
  EXPECT_EQ(TraceFilePath(L"t", L"b", L"C:\\", kClock), L"C:\\t.xml");
}

TEST(TraceFileRules, StylesheetNames) {
  EXPECT_EQ(StylesheetFileName(L"trace"), L"trace.xslt");
  EXPECT_EQ(StylesheetFileName(L"my.xsl"), L"my.xsl");
  EXPECT_EQ(StylesheetFileName(L"trace.xslt"), L"trace.xslt");
  EXPECT_TRUE(HasFolderPart(L"C:x.xslt"));
  EXPECT_TRUE(HasFolderPart(L"styles\\x.xslt"));
  EXPECT_TRUE(HasFolderPart(L"styles/x.xslt"));
  EXPECT_FALSE(HasFolderPart(L"x.xslt"));
}

TEST(TraceFileRules, SaveIsDueByTheMinutesPartOfTheElapsedTime) {
  const struct {
    std::int64_t now, last;
    std::int32_t interval;
    bool due;
  } cases[] = {
      {1000, 1000, 0, true},           // interval 0: after every record
      {1000, 999, 1, false},
      {1060, 1000, 1, true},
      {1000 + 3599, 1000, 60, false},  // 60 or more: never
      {1000 + 7200, 1000, 60, false},
      {1000 + 3600, 1000, 1, false},   // a whole hour has a minutes part of 0
      {1000 + 3660, 1000, 1, true},
      {0 * 60 + 5, 0, 1, false},       // first check: the minute of the hour
      {37 * 60, 0, 30, true},
      {900, 1000, 1, false},           // the clock went back
  };
  for (const auto& c : cases) {
    // The minutes part is the elapsed minutes modulo 60: 3660 seconds are 61 minutes, which leaves
    // 1 and meets an interval of 1, while 3600 seconds leave 0.
    EXPECT_EQ(IsSaveDue(c.now, c.last, c.interval), c.due) << c.now << " " << c.last << " " << c.interval;
  }
}

TEST(TraceFileRules, SizeMax) {
  EXPECT_TRUE(ExceedsSizeMax(1, 0));
  EXPECT_FALSE(ExceedsSizeMax(0, 0));
  // The limit itself is still allowed; one byte more exceeds it.
  EXPECT_FALSE(ExceedsSizeMax(1000000, 1000000));
  EXPECT_TRUE(ExceedsSizeMax(1000001, 1000000));
  EXPECT_FALSE(ExceedsSizeMax(~0ull, -1));
  // A negative limit means no limit. Read as unsigned 32-bit, this one would be 2147483648, and
  // 5000000000 would wrongly exceed it.
  EXPECT_FALSE(ExceedsSizeMax(5000000000ull, -2147483647 - 1));
}

TEST(TraceFileRules, RecordNumberFormats) {
  // Unlike the file name, the start time is written without zero padding.
  EXPECT_EQ(FormatStartTime(TraceClock{2020, 1, 1, 9, 5, 3, 7}), "9:5:3:7");
  EXPECT_EQ(FormatHresult(0x80047058u), "0x80047058");
  EXPECT_EQ(FormatHresult(0), "0x00000000");
  EXPECT_EQ(FormatExecutionTime(0.00125), "1.250000e-03");
}
