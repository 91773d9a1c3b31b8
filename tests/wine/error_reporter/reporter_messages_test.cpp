// Every message id of the table through the reporter: HRESULT, help, source, interface and
// the formatted text, with the inserts counted and the extra text left as it is.
#include <string>

#include "framework/message_ids.h"
#include "ivi_driver_typelib.h"
#include "reporter_fixture.h"

namespace {

// One expectation for the loop in the first test. The help file has no column of its own: it
// follows from helpContext, where 0 means the report must carry no file name at all.
struct IdRow {
  DWORD id;
  HRESULT returned;  // the report's result
  DWORD helpContext;
};

// The ids run from 0x01 to 0x31 with a gap at 0x2D to 0x2F, so a loop over the plain range would
// not do. Values with the top bit set need the cast, since they don't fit the signed HRESULT and
// braces refuse a narrowing conversion. Those of 0x25 to 0x29 fit as they are, which also makes
// them success codes.
const IdRow kRows[] = {
    {0x01, DISP_E_EXCEPTION, 0}, {0x02, (HRESULT)0x80047000, 0}, {0x03, (HRESULT)0x80047001, 0},
    {0x04, (HRESULT)0x80047002, 0}, {0x05, (HRESULT)0x80047003, 0}, {0x06, (HRESULT)0x80047004, 0},
    {0x07, (HRESULT)0x8004700B, 0}, {0x08, (HRESULT)0x80047010, 0}, {0x09, (HRESULT)0x80047011, 0},
    {0x0A, (HRESULT)0x80047012, 0}, {0x0B, (HRESULT)0x80047013, 0}, {0x0C, (HRESULT)0x8004701D, 0},
    {0x0D, (HRESULT)0x80047020, 0}, {0x0E, (HRESULT)0x80047023, 0}, {0x0F, (HRESULT)0x80047044, 0},
    {0x10, (HRESULT)0x80047049, 0}, {0x11, (HRESULT)0x8004704A, 0}, {0x12, (HRESULT)0x8004704B, 0},
    {0x13, (HRESULT)0x8004704C, 0}, {0x14, (HRESULT)0x80047056, 0}, {0x15, (HRESULT)0x80047057, 0},
    {0x16, (HRESULT)0x80047058, 0}, {0x17, (HRESULT)0x80047059, 0}, {0x18, (HRESULT)0x8004705B, 0},
    {0x19, (HRESULT)0x8004705C, 0}, {0x1A, (HRESULT)0x8004705D, 0}, {0x1B, (HRESULT)0x8004705E, 0},
    {0x1C, (HRESULT)0x8004705F, 0}, {0x1D, (HRESULT)0x80047060, 0}, {0x1E, (HRESULT)0x80047061, 0},
    {0x1F, (HRESULT)0x80047062, 0}, {0x20, (HRESULT)0x80047063, 0}, {0x21, (HRESULT)0x80047064, 0},
    {0x22, (HRESULT)0x80047065, 0}, {0x23, (HRESULT)0x80047066, 0}, {0x24, (HRESULT)0x80047067, 0},
    {0x25, 0x00047065, 0}, {0x26, 0x00047066, 0}, {0x27, 0x00047067, 0}, {0x28, 0x00047068, 0},
    {0x29, 0x00047069, 0}, {0x2A, (HRESULT)0x80044214, 3}, {0x2B, (HRESULT)0x80044215, 3},
    {0x2C, (HRESULT)0x80044216, 3}, {0x30, (HRESULT)0x80044001, 3}, {0x31, (HRESULT)0x80044218, 3},
};

TEST_F(ReporterTest, EachIdGivesItsHResultAndHelpOnlyForTheDriverSpecificErrors) {
  // The stack keeps only the address of this local, so it has to stay in scope for as long as
  // reports are made.
  CCallContext method(IID_IIviDriverOperation, "IIviDriverOperation", "get_Cache");
  calls_.calls.push_back(&method);
  for (const IdRow& row : kRows) {
    SCOPED_TRACE(row.id);
    // The same three inserts go to each id, whether its message uses three, fewer or none; surplus
    // inserts are ignored.
    EXPECT_EQ(reporter_.ReportError(row.id, {"a", "b", "c"}), row.returned);
    // Taking the error also clears it, so a row whose report sets nothing can't pass on the error
    // information of the row before.
    const ThreadError error = TakeThreadError();
    ASSERT_TRUE(error.present);
    // A search backwards from position 0 can match only at the start: it gives 0 for the prefix
    // and npos otherwise, without scanning the rest of the text.
    EXPECT_EQ(error.description.rfind(L"QORBRTDSimulator: ", 0), 0u);
    EXPECT_EQ(error.source, kDriverProgId);
    EXPECT_TRUE(IsEqualGUID(error.iid, IID_IIviDriverOperation));
    EXPECT_EQ(error.helpContext, row.helpContext);
    EXPECT_EQ(error.helpFile, row.helpContext ? L"QORBRTDSimulator.chm" : L"");
  }
}

// The caller passes just the parameter name; the method name and the interface both come from the
// context on top of the stack. The result is that of id 0x16 in the table.
TEST_F(ReporterTest, NullPointerOnGetCacheNamesTheMethodItsParameterAndInterface) {
  CCallContext method(IID_IIviDriverOperation, "IIviDriverOperation", "get_Cache");
  calls_.calls.push_back(&method);
  EXPECT_EQ(reporter_.ReportNullPointer_CurrentMethod("val", ""), (HRESULT)0x80047058);
  const ThreadError error = TakeThreadError();
  EXPECT_EQ(error.description,
            L"QORBRTDSimulator: Null pointer passed for method 'get_Cache', parameter 'val'.");
  EXPECT_TRUE(IsEqualGUID(error.iid, IID_IIviDriverOperation));
}

TEST_F(ReporterTest, TheInnermostMethodInProgressIsTheCurrentOne) {
  CCallContext initialize(IID_IIviDriver, "IIviDriver", "Initialize");
  CCallContext reset(IID_IIviDriverUtility, "IIviDriverUtility", "Reset");
  // Outermost first: GetCallContext hands out the last element, so Reset hides the Initialize that
  // called it, in the text and in the interface alike.
  calls_.calls = {&initialize, &reset};
  reporter_.ReportMethodNotSupported_CurrentMethod("");
  const ThreadError error = TakeThreadError();
  EXPECT_EQ(error.description,
            L"QORBRTDSimulator: Does not support this class-compliant feature: method 'Reset'.");
  EXPECT_TRUE(IsEqualGUID(error.iid, IID_IIviDriverUtility));
}

// Nothing is pushed here, so GetCallContext fails with a null context. The report must still be
// made, with the driver's main interface in place of the method's and nothing between the quotes.
TEST_F(ReporterTest, WithNoMethodInProgressTheDriversInterfaceAndAnEmptyMethodAreNamed) {
  EXPECT_EQ(reporter_.ReportPropertyNotSupported_CurrentMethod(""), (HRESULT)0x80047012);
  const ThreadError error = TakeThreadError();
  EXPECT_EQ(error.description,
            L"QORBRTDSimulator: Does not support this class-compliant feature: property ''.");
  EXPECT_TRUE(IsEqualGUID(error.iid, IID_IQORBRTDSimulator));
}

TEST_F(ReporterTest, ExtraTextFollowsAfterCrLfUnchanged) {
  // Empty extra text must add no line break, so the description ends with the message itself.
  reporter_.ReportNotInitialized("");
  EXPECT_EQ(TakeThreadError().description,
            L"QORBRTDSimulator: A connection to the instrument has not been established.");
  // %1 and %n both mean something to the system formatter, an insert and a line break. They
  // survive only if the extra text never passes through it as part of the format.
  reporter_.ReportNotInitialized("50% done, %1 left %n");
  EXPECT_EQ(TakeThreadError().description,
            L"QORBRTDSimulator: A connection to the instrument has not been established.\r\n"
            L"50% done, %1 left %n");
}

TEST_F(ReporterTest, InsertsAreExactlyTheTextsGivenAndNeverFormats) {
  // Missing inserts become empty text and those after the third are dropped. In the third case
  // '%2' must stay as it is: expanding inserts a second time would put the method's text in its
  // place.
  const struct {
    MessageInserts inserts;
    const wchar_t* description;
  } cases[] = {
      {{}, L"QORBRTDSimulator: Invalid value '' for method '', parameter ''."},
      {{"x"}, L"QORBRTDSimulator: Invalid value 'x' for method '', parameter ''."},
      {{"%2", "%1!s!", "100%"}, L"QORBRTDSimulator: Invalid value '%2' for method '%1!s!', parameter '100%'."},
      {{"1", "2", "3", "4", "5"}, L"QORBRTDSimulator: Invalid value '1' for method '2', parameter '3'."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reporter_.ReportError(kMsgInvalidValue, c.inserts), (HRESULT)0x80047010);
    EXPECT_EQ(TakeThreadError().description, c.description);
  }
}

// The system formatter refuses results of 32K characters: a longer insert is cut, with a
// mark, and the report still names its message.
TEST_F(ReporterTest, AVeryLongInsertIsCutWithAMark) {
  // 8192 characters is the longest insert shown to pass whole. Of the 100000 below, the first 8192
  // remain, followed by three dots. The 40000 characters of extra text come through uncut, so the
  // limit applies to the insert and not to the whole description.
  const std::string fits(8192, 'x');
  reporter_.ReportDriverMessage(fits, "");
  EXPECT_EQ(TakeThreadError().description, L"QORBRTDSimulator: " + std::wstring(8192, L'x'));
  reporter_.ReportDriverMessage(std::string(100000, 'y'), std::string(40000, 'z'));
  EXPECT_EQ(TakeThreadError().description, L"QORBRTDSimulator: " + std::wstring(8192, L'y') + L"...\r\n" +
                                               std::wstring(40000, L'z'));
}

TEST_F(ReporterTest, TextsConvertFromTheThreadsAnsiCodePage) {
  // The hex escape ends before the s, which is not a hex digit, so the byte is 0xB5. The expected
  // U+00B5 holds only where the thread's ANSI code page maps that byte to it.
  reporter_.ReportUnknownOptionValue("25\xB5s", "");  // micro sign in code page 1252
  EXPECT_EQ(TakeThreadError().description,
            L"QORBRTDSimulator: The '25\u00B5s' value in the option string is unknown.");
  reporter_.ReportInvalidValue("Configure", "Unit", L"\u00B0C", "");
  EXPECT_EQ(TakeThreadError().description,
            L"QORBRTDSimulator: Invalid value '\u00B0C' for method 'Configure', parameter 'Unit'.");
}

TEST_F(ReporterTest, AWarningReturnsASuccessCodeAndStillLeavesErrorInformation) {
  const HRESULT hr = reporter_.ReportResetNotSupported("");
  // The severity bit of 0x00047066 is clear, so a caller that checks only for failure carries on
  // and finds the warning in the error information alone.
  EXPECT_EQ(hr, 0x00047066);
  EXPECT_TRUE(SUCCEEDED(hr));
  EXPECT_EQ(TakeThreadError().description,
            L"QORBRTDSimulator: Reset is not supported by this instrument.");
}

TEST_F(ReporterTest, AnIdMissingFromTheTableGivesTheInternalErrorDescription) {
  // 0x40 lies beyond the last id of the table and shows up as the decimal 64 in the text. The
  // insert has no message to go into and is dropped.
  EXPECT_EQ(reporter_.ReportError(0x40, {"a"}), DISP_E_EXCEPTION);
  const ThreadError error = TakeThreadError();
  const std::wstring head =
      L"Internal Error: Unable to retrieve and format error message from message table.\n"
      L"Resource ID = 64\nLanguage ID = 0\nReason = '";
  EXPECT_EQ(error.description.rfind(head, 0), 0u) << std::string(error.description.begin(), error.description.end());
  // The reason between the quotes is not compared, only bounded: at least one character besides
  // the closing quote, and fewer than 300 with it.
  EXPECT_GT(error.description.size(), head.size() + 1);
  EXPECT_LT(error.description.size(), head.size() + 300);
  EXPECT_EQ(error.description.back(), L'\'');
  EXPECT_TRUE(IsEqualGUID(error.iid, GUID_NULL));
  EXPECT_EQ(error.source, kDriverProgId);
  EXPECT_EQ(error.helpContext, 0u);
}

TEST_F(ReporterTest, ReportHResultUsesTheDescriptionUnchanged) {
  // Unlike the table's messages, this text gets no driver prefix, and its %1 is not taken for an
  // insert.
  EXPECT_EQ(reporter_.ReportHResult(E_ACCESSDENIED, "Plain %1 text."), E_ACCESSDENIED);
  ThreadError error = TakeThreadError();
  EXPECT_EQ(error.description, L"Plain %1 text.");
  EXPECT_TRUE(IsEqualGUID(error.iid, GUID_NULL));
  EXPECT_EQ(error.source, kDriverProgId);
  // S_OK can't stand as the result of a report, so it comes back as DISP_E_EXCEPTION, with error
  // information set all the same.
  EXPECT_EQ(reporter_.ReportHResult(S_OK, "zero"), DISP_E_EXCEPTION);
  EXPECT_TRUE(TakeThreadError().present);
}

TEST_F(ReporterTest, AClassWithoutAProgIdLeavesTheSourceEmpty) {
  const CLSID unregistered = {0x5e1c0d2a, 0x7b1f, 0x4c55, {0x9a, 0x10, 0x2e, 0x61, 0x0b, 0x3d, 0x44, 0x71}};
  // The source is looked up from the class id. With no ProgID to find, it stays empty and the rest
  // of the error information is still set.
  CErrorReporter::SetThreadErrorInfo(E_FAIL, unregistered, GUID_NULL, "text", 0, nullptr);
  const ThreadError error = TakeThreadError();
  EXPECT_TRUE(error.present);
  EXPECT_EQ(error.source, L"");
}

TEST_F(ReporterTest, ADetachedObjectReportsNotInitializedWithItsOwnInterface) {
  // A static call: no reporter object and no call stack take part, so the interface has to be
  // passed in.
  EXPECT_EQ(CQORBRTDSimulatorErrorReporter::ReportNotInitializedWithoutSession(IID_IQORBRTDSimulatorChannel),
            (HRESULT)0x8004701D);
  const ThreadError error = TakeThreadError();
  EXPECT_EQ(error.description,
            L"QORBRTDSimulator: A connection to the instrument has not been established.");
  EXPECT_TRUE(IsEqualGUID(error.iid, IID_IQORBRTDSimulatorChannel));
  EXPECT_EQ(error.source, kDriverProgId);
}

}  // namespace
