// The trace file itself: names, opening, closing, layout, saves and size.
#include <regex>
#include <thread>

#include "tests/wine/trace/trace_fixture.h"

using namespace trace_test;

namespace {

// Drives a trace writer through its life (naming, opening, recording, saving, stopping, closing)
// and checks the resulting files byte for byte or as parsed XML. Most records come from this
// helper, which traces one get_Cache call with a single output parameter. Each test works in its
// own scratch folder, which is also the current folder, so relative trace names land there. Files
// are read after the writer has closed them or been destroyed, since the root element is ended
// only then.
HRESULT TraceGetCache(CTraceWriter* writer, VARIANT_BOOL value = VARIANT_TRUE) {
  VARIANT_BOOL val = VARIANT_FALSE;
  return TracedCall(writer, "IIviDriverOperation", "get_Cache", {new CTraceParameter("val", &val), nullptr},
                    [&] {
                      // Set after the parameter was built on the address of val. The record shows
                      // this value, not the initial false, so the parameter is read when the call
                      // ends.
                      val = value;
                      return S_OK;
                    });
}

}  // namespace

// A name without .xml gets it appended, even after another extension: run.txt becomes run.txt.xml.
// The extension is matched without regard to case, so run.XML stays as it is, and a full path is
// not put under the current folder.
TEST(TraceFile, NamesFromTheTraceName) {
  ScratchFolder folder;
  const std::wstring absolute = folder.File(L"run.XML");
  const struct {
    std::string traceName;
    std::wstring file;
  } cases[] = {
      {"mytrace", folder.File(L"mytrace.xml")},
      {Narrow(absolute), absolute},
      {"run.txt", folder.File(L"run.txt.xml")},
  };
  for (const auto& c : cases) {
    CTraceWriter writer;
    OpenTrace(writer, c.traceName.c_str());
    EXPECT_EQ(writer.GetTraceFileName(), c.file);
    EXPECT_EQ(writer.Close(), S_OK);
    EXPECT_TRUE(Exists(c.file)) << c.traceName;
  }
}

// An empty trace name makes the writer build one from the base name, the date and the time. The
// time is joined with hyphens because Windows allows no colon in a file name.
TEST(TraceFile, NameFromTheIdentifierAndTheTime) {
  ScratchFolder folder;
  CTraceWriter writer;
  OpenTrace(writer, "");
  writer.Close();
  const std::vector<std::wstring> files = folder.Files();
  // Must be fatal: files[0] below needs an entry.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(std::regex_match(Narrow(files[0]),
                               std::regex(R"(QORBRTDSimulator_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.xml)")))
      << Narrow(files[0]);
}

TEST(TraceFile, OpenTwiceIsRefusedAndChangesNothing) {
  ScratchFolder folder;
  CTraceWriter writer;
  OpenTrace(writer, "first");
  // Renaming while open does not touch the open file; the refused Open must return before it
  // creates second.xml.
  writer.SetTraceName("second");
  EXPECT_EQ(writer.Open(), E_UNEXPECTED);
  EXPECT_FALSE(Exists(folder.File(L"second.xml")));
  EXPECT_EQ(writer.GetState(), CTraceWriter::kTraceOpen);
}

TEST(TraceFile, PathLongerThanTheSystemAllowsIsRefusedNotCut) {
  ScratchFolder folder;
  CTraceWriter writer;
  // 300 characters alone exceed MAX_PATH (260). The empty folder checked below proves that no file
  // with a shortened name was made.
  writer.SetTraceName(std::string(300, 'n'));
  EXPECT_EQ(writer.Open(), CTraceWriter::kPathTooLong);
  EXPECT_EQ(writer.GetState(), CTraceWriter::kTraceNotOpen);
  EXPECT_TRUE(folder.Files().empty());
}

TEST(TraceFile, FileThatCannotBeCreatedFailsWithTheSystemError) {
  ScratchFolder folder;
  CTraceWriter writer;
  // The parent folders do not exist and Open does not create them. Only the facility is checked,
  // which shows that a Win32 error was turned into the HRESULT.
  writer.SetTraceName(Narrow(folder.File(L"no\\such\\folder\\t")));
  const HRESULT hr = writer.Open();
  EXPECT_EQ(HRESULT_FACILITY(hr), FACILITY_WIN32) << std::hex << hr;
  EXPECT_EQ(writer.GetState(), CTraceWriter::kTraceNotOpen);
}

TEST(TraceFile, LayoutOfAWholeFile) {
  ScratchFolder folder;
  {
    CTraceWriter writer;
    writer.SetTransform(Narrow(folder.File(L"none.xslt")));  // a folder part, no file: no line
    OpenTrace(writer, "layout");
    TraceGetCache(&writer);
    writer.Close();
  }
  const std::string text = ReadFile(folder.File(L"layout.xml"));
  // Times, thread and timestamp vary from run to run, so they are matched by shape only; the rest
  // is literal, with tabs and CRLF line ends. The execution time has one digit, six decimals and a
  // two-digit exponent, as in 1.234567e-05.
  const std::regex shape(
      "<\\?xml version=\"1.0\"\\?>\r\n"
      "<TraceRecords>\r\n"
      "\t<Method Name=\"get_Cache\" Interface=\"IIviDriverOperation\" StartTime=\"\\d+:\\d+:\\d+:\\d+\" "
      "Thread=\"\\d+\" Timestamp=\"\\d+\">\r\n"
      "\t\t<Parameter Name=\"val\" Direction=\"Out\" Value=\"true\" DataType=\"Boolean\"/>\r\n"
      "\t\t<HRESULT Value=\"0x00000000\"/>\r\n"
      "\t\t<Execution ExecutionTime=\"\\d\\.\\d{6}e[-+]\\d\\d\"/>\r\n"
      "\t</Method>\r\n"
      "</TraceRecords>\r\n");
  // regex_match must cover the whole text, so a stray byte before or after the document fails too.
  EXPECT_TRUE(std::regex_match(text, shape)) << text;
}

// A root without records is written as one self-closed element.
TEST(TraceFile, EmptyTraceIsStillWellFormed) {
  ScratchFolder folder;
  CTraceWriter writer;
  OpenTrace(writer, "empty");
  writer.Close();
  EXPECT_EQ(ReadFile(folder.File(L"empty.xml")), "<?xml version=\"1.0\"?>\r\n<TraceRecords/>\r\n");
}

// The inner scope destroys the writer before the file is read; ParseTrace fails the test if the
// root was left unended.
TEST(TraceFile, WriterReleasedWithoutCloseEndsTheRoot) {
  ScratchFolder folder;
  {
    CTraceWriter writer;
    OpenTrace(writer, "released");
    TraceGetCache(&writer);
  }
  const mini_xml::Document d = ParseTrace(ReadFile(folder.File(L"released.xml")));
  EXPECT_EQ(d.root.children.size(), 1u);
}

TEST(TraceFile, PopOnAnEmptyStackAndStrayEndsDoNothing) {
  ScratchFolder folder;
  CTraceWriter writer;
  OpenTrace(writer, "stray");
  // No method element is open at this point. The three calls must leave the root in place and
  // write nothing, so that the next record is the only child.
  writer.PopElement();
  EXPECT_EQ(writer.EndElement(true), S_OK);
  EXPECT_EQ(writer.WriteAttribute("Lost", "1"), S_OK);
  EXPECT_TRUE(writer.IsAtRoot());
  TraceGetCache(&writer);
  writer.Close();
  const mini_xml::Document d = ParseTrace(ReadFile(folder.File(L"stray.xml")));
  EXPECT_EQ(d.root.children.size(), 1u);
}

TEST(TraceFile, AMethodBegunWhileClosedWritesNothingEvenIfTheFileOpens) {
  ScratchFolder folder;
  CTraceWriter writer;
  writer.SetTrace(true);
  writer.SetTraceName("late");
  HRESULT hr = S_OK;
  {
    // Whether a trace is active is settled when it is constructed. Opening the file during the
    // call does not revive it, so its destructor adds no record and get_Cache is the only one.
    CMethodTrace trace(&writer, "IIviDriver", "Initialize", &hr, {nullptr});
    EXPECT_FALSE(trace.IsActive());
    ASSERT_EQ(writer.Open(), S_OK);
  }
  TraceGetCache(&writer);
  writer.Close();
  const mini_xml::Document d = ParseTrace(ReadFile(folder.File(L"late.xml")));
  ASSERT_EQ(d.root.children.size(), 1u);
  EXPECT_EQ(Attr(d.root.children[0], "Name"), "get_Cache");
}

TEST(TraceFile, ClosePendingClosesAfterTheRecordOfThatCallOnly) {
  ScratchFolder folder;
  CTraceWriter writer;
  OpenTrace(writer, "pending");
  TraceGetCache(&writer);
  {
    HRESULT hr = S_OK;
    CMethodTrace trace(&writer, "IIviDriver", "Close", &hr, {nullptr});
    // Set while the Close trace is alive, because it is the end of that trace that acts on the
    // flag. Its own record is then written before the file closes.
    writer.SetClosePending(true);
    // Another thread's call finishing meanwhile does not close the file early.
    std::thread other([&] { TraceGetCache(&writer); });
    other.join();
    EXPECT_EQ(writer.GetState(), CTraceWriter::kTraceOpen);
  }
  EXPECT_EQ(writer.GetState(), CTraceWriter::kTraceNotOpen);
  EXPECT_FALSE(writer.GetClosePending());
  const mini_xml::Document d = ParseTrace(ReadFile(folder.File(L"pending.xml")));
  // Three records under the root: the first get_Cache, the one from the other thread, and Close.
  // The other thread's record is not nested in Close, although Close was in progress.
  ASSERT_EQ(d.root.children.size(), 3u);
  EXPECT_EQ(Attr(d.root.children.back(), "Name"), "Close");  // the last record
}

TEST(TraceFile, ClosePendingAlsoClosesAfterAnInactiveTrace) {
  ScratchFolder folder;
  CTraceWriter writer;
  OpenTrace(writer, "inactive");
  // A stopped trace still has its file open, so the pending close has work to do even though the
  // Close call itself is not recorded.
  writer.SetState(CTraceWriter::kTraceStopped);
  {
    HRESULT hr = S_OK;
    CMethodTrace trace(&writer, "IIviDriver", "Close", &hr, {nullptr});
    EXPECT_FALSE(trace.IsActive());
    writer.SetClosePending(true);
  }
  EXPECT_EQ(writer.GetState(), CTraceWriter::kTraceNotOpen);
  EXPECT_EQ(ReadFile(folder.File(L"inactive.xml")), "<?xml version=\"1.0\"?>\r\n<TraceRecords/>\r\n");
}

TEST(TraceFile, SaveIntervalAndSizeMax) {
  // With interval 0 a save follows the first record; any size is over a limit of 0, so the trace
  // stops and the other two calls write nothing. That gives 1 record of 3.
  const struct {
    std::int32_t interval, sizeMax;
    int recordsWritten;  // of three calls
    std::int32_t stateAfter;
  } cases[] = {
      {0, 0, 1, CTraceWriter::kTraceStopped},    // stopped by the first save
      {0, -1, 3, CTraceWriter::kTraceOpen},      // negative: never stops
      {0, 1000000, 3, CTraceWriter::kTraceOpen},
      {60, 0, 3, CTraceWriter::kTraceOpen},      // never saved: the size is never checked
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    CTraceWriter writer;
    writer.SetTraceSaveInterval(c.interval);
    writer.SetTraceSizeMax(c.sizeMax);
    OpenTrace(writer, "sized");
    for (int i = 0; i < 3; ++i) TraceGetCache(&writer);
    EXPECT_EQ(writer.GetState(), c.stateAfter) << c.interval << " " << c.sizeMax;
    writer.Close();  // the root is ended even when stopped
    const mini_xml::Document d = ParseTrace(ReadFile(folder.File(L"sized.xml")));
    EXPECT_EQ(static_cast<int>(d.root.children.size()), c.recordsWritten) << c.interval << " " << c.sizeMax;
  }
}

TEST(TraceFile, StoppedTraceCompletesTheRecordInProgress) {
  ScratchFolder folder;
  CTraceWriter writer;
  writer.SetTraceSaveInterval(0);
  writer.SetTraceSizeMax(0);
  OpenTrace(writer, "inprogress");
  VARIANT_BOOL val = 0;
  // The outer call begins while the trace is open, so its record is finished after the stop. The
  // first inner call is written, and the second runs but leaves no record.
  TracedCall(&writer, "IIviDriverUtility", "ResetWithDefaults", {nullptr}, [&] {
    TraceGetCache(&writer);  // its save stops the trace
    EXPECT_EQ(writer.GetState(), CTraceWriter::kTraceStopped);
    return TraceGetCache(&writer);  // begins while stopped: not written
  });
  (void)val;
  writer.Close();
  const mini_xml::Document d = ParseTrace(ReadFile(folder.File(L"inprogress.xml")));
  ASSERT_EQ(d.root.children.size(), 1u);
  EXPECT_EQ(Attr(d.root.children[0], "Name"), "ResetWithDefaults");
  EXPECT_EQ(d.root.children[0].children.size(), 3u);  // one nested Method, HRESULT, Execution
}

TEST(TraceFile, ReopeningAfterAStopClosesTheOldFileProperly) {
  ScratchFolder folder;
  CTraceWriter writer;
  OpenTrace(writer, "one");
  TraceGetCache(&writer);
  writer.SetState(CTraceWriter::kTraceNotOpen);  // Trace switched off: file left open
  writer.SetTraceName("two");
  // Open is refused only in the open state, so it succeeds here. It must first end the root of
  // one.xml, or the parse below would fail; two.xml then starts with no records.
  ASSERT_EQ(writer.Open(), S_OK);
  writer.Close();
  EXPECT_EQ(ParseTrace(ReadFile(folder.File(L"one.xml"))).root.children.size(), 1u);
  EXPECT_EQ(ParseTrace(ReadFile(folder.File(L"two.xml"))).root.children.size(), 0u);
}
