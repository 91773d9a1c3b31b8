// The per-message operations: which message each reports, with which inserts, and the
// value texts of the invalid-value forms.
#include <functional>
#include <string>

#include "framework/message_ids.h"
#include "reporter_fixture.h"

namespace {

TEST_F(ReporterTest, EachOperationReportsItsMessageWithItsInserts) {
  CCallContext method(IID_IQORBRTDSimulator, "IQORBRTDSimulator", "put_Mode");
  // Only the _CurrentMethod forms pick up put_Mode from here. The others must show the method they
  // are given, such as 'M', although this one is in progress.
  calls_.calls.push_back(&method);
  using Report = std::function<HRESULT(CQORBRTDSimulatorErrorReporter&)>;
  // The argument order differs between operations: ReportInvalidValue takes method, parameter,
  // value, while ReportValueNotSupported takes value, parameter, method. All of these are strings
  // in many calls, so a swap would compile and show only in the text.
  const struct {
    // Lambdas let each row choose its overload by argument type: true becomes 'True', the cast
    // null pointer picks the const char* form and gives '', and a std::string or wide text goes in
    // as it is. The row with 7 and "%s" must print '7', so a number is never read as a pointer
    // because of a wrong format. With "%.15g", 0.1 prints as '0.1', where 17 digits would show its
    // rounding error.
    Report report;
    // The whole text is compared, so each insert has to land in its own place. The last row has no
    // inserts: the single argument of ReportUnknownResource is the extra text, which follows after
    // CR LF.
    const wchar_t* description;
  } cases[] = {
      {[](auto& r) { return r.ReportModelNotSupported("Ramp", ""); },
       L"QORBRTDSimulator: Instrument model does not support this feature: Ramp."},
      {[](auto& r) { return r.ReportMethodNotSupported("LockObject", ""); },
       L"QORBRTDSimulator: Does not support this class-compliant feature: method 'LockObject'."},
      {[](auto& r) { return r.ReportPropertyNotSupported("get_NativeCHandle", ""); },
       L"QORBRTDSimulator: Does not support this class-compliant feature: property 'get_NativeCHandle'."},
      {[](auto& r) { return r.ReportInvalidValue("Configure", "Enabled", true, ""); },
       L"QORBRTDSimulator: Invalid value 'True' for method 'Configure', parameter 'Enabled'."},
      {[](auto& r) { return r.ReportInvalidValue("M", "P", -5, "%d", ""); },
       L"QORBRTDSimulator: Invalid value '-5' for method 'M', parameter 'P'."},
      {[](auto& r) { return r.ReportInvalidValue("M", "P", 0.1, "%.15g", ""); },
       L"QORBRTDSimulator: Invalid value '0.1' for method 'M', parameter 'P'."},
      {[](auto& r) { return r.ReportInvalidValue("M", "P", 7, "%s", ""); },
       L"QORBRTDSimulator: Invalid value '7' for method 'M', parameter 'P'."},
      {[](auto& r) { return r.ReportInvalidValue("M", "P", static_cast<const char*>(nullptr), ""); },
       L"QORBRTDSimulator: Invalid value '' for method 'M', parameter 'P'."},
      {[](auto& r) { return r.ReportInvalidValue("M", "P", std::string("CH9"), ""); },
       L"QORBRTDSimulator: Invalid value 'CH9' for method 'M', parameter 'P'."},
      {[](auto& r) { return r.ReportInvalidValue_CurrentMethod("val", false, ""); },
       L"QORBRTDSimulator: Invalid value 'False' for method 'put_Mode', parameter 'val'."},
      {[](auto& r) { return r.ReportInvalidValue_CurrentMethod("val", 1e-20, "%.15g", ""); },
       L"QORBRTDSimulator: Invalid value '1e-20' for method 'put_Mode', parameter 'val'."},
      {[](auto& r) { return r.ReportInvalidValue_CurrentMethod("val", L"wide", ""); },
       L"QORBRTDSimulator: Invalid value 'wide' for method 'put_Mode', parameter 'val'."},
      {[](auto& r) { return r.ReportUnknownOptionName("Speed", ""); },
       L"QORBRTDSimulator: The 'Speed' name in the option string is unknown."},
      {[](auto& r) { return r.ReportInvalidSelectorLevels("Channel", ""); },
       L"QORBRTDSimulator: The number of levels in the selector is not valid for the 'Channel' repeated capability."},
      {[](auto& r) { return r.ReportInvalidSelectorRange("CH1-CH99", "Channel", ""); },
       L"QORBRTDSimulator: The range 'CH1-CH99' is not valid for the repeated capability 'Channel'."},
      {[](auto& r) { return r.ReportNullPointer("get_Name", "pVal", ""); },
       L"QORBRTDSimulator: Null pointer passed for method 'get_Name', parameter 'pVal'."},
      {[](auto& r) { return r.ReportValueNotSupported("VARIANT_TRUE", "val", "put_InterchangeCheck", ""); },
       L"QORBRTDSimulator: Does not support this class-compliant feature: Enumeration value 'VARIANT_TRUE' "
       L"passed as the value for parameter 'val' in method 'put_InterchangeCheck'."},
      {[](auto& r) { return r.ReportValueNotSupported_CurrentMethod("1009", "val", ""); },
       L"QORBRTDSimulator: Does not support this class-compliant feature: Enumeration value '1009' "
       L"passed as the value for parameter 'val' in method 'put_Mode'."},
      {[](auto& r) { return r.ReportDriverMessage("Driver error code 0xbaad000f : refused.", ""); },
       L"QORBRTDSimulator: Driver error code 0xbaad000f : refused."},
      {[](auto& r) { return r.ReportWrappedDriverError("-1074003951", ""); },
       L"QORBRTDSimulator: Error in call to wrapped driver: ViStatus = -1074003951."},
      {[](auto& r) { return r.ReportUnknownResource("Resource descriptor = x."); },
       L"QORBRTDSimulator: Unknown resource.\r\nResource descriptor = x."},
  };
  for (const auto& c : cases) {
    // Copying wide characters one by one into a narrow string is enough here, because the
    // descriptions are plain ASCII. The trace names the row that failed.
    SCOPED_TRACE(std::string(c.description, c.description + wcslen(c.description)));
    // The result is dropped on purpose: this test looks at texts, and the codes are checked by id
    // or by operation elsewhere.
    c.report(reporter_);
    // Reading the error clears it, so the next row starts with none. An operation that reported
    // nothing would give an empty description and fail.
    EXPECT_EQ(TakeThreadError().description, c.description);
  }
}

// These operations take nothing but the extra text, so one member pointer type fits them all and a
// table can pair each with its code. No method is pushed, as their messages name none.
TEST_F(ReporterTest, AllPlainOperationsReportTheirOwnMessage) {
  using Plain = HRESULT (CQORBRTDSimulatorErrorReporter::*)(const std::string&);
  // The codes tell the operations apart: no two rows share one, so an operation that reports its
  // neighbour's message fails here. The last five are success codes, the warnings, and need no
  // cast.
  const struct {
    Plain report;
    HRESULT hr;
  } cases[] = {
      {&CQORBRTDSimulatorErrorReporter::ReportAlreadyInitialized, (HRESULT)0x80047061},
      {&CQORBRTDSimulatorErrorReporter::ReportBadlyFormedSelector, (HRESULT)0x80047066},
      {&CQORBRTDSimulatorErrorReporter::ReportCannotChangeSimulation, (HRESULT)0x80047062},
      {&CQORBRTDSimulatorErrorReporter::ReportCannotOpenFile, (HRESULT)0x80047002},
      {&CQORBRTDSimulatorErrorReporter::ReportUnrecoverableFailure, (HRESULT)0x80047000},
      {&CQORBRTDSimulatorErrorReporter::ReportChannelNameRequired, (HRESULT)0x80047044},
      {&CQORBRTDSimulatorErrorReporter::ReportFileNotFound, (HRESULT)0x8004705B},
      {&CQORBRTDSimulatorErrorReporter::ReportIdQueryFailed, (HRESULT)0x8004705E},
      {&CQORBRTDSimulatorErrorReporter::ReportInstrumentError, (HRESULT)0x80047001},
      {&CQORBRTDSimulatorErrorReporter::ReportInvalidFileFormat, (HRESULT)0x8004705C},
      {&CQORBRTDSimulatorErrorReporter::ReportInvalidPathName, (HRESULT)0x8004700B},
      {&CQORBRTDSimulatorErrorReporter::ReportMissingOptionName, (HRESULT)0x80047049},
      {&CQORBRTDSimulatorErrorReporter::ReportMissingOptionValue, (HRESULT)0x8004704A},
      {&CQORBRTDSimulatorErrorReporter::ReportNotInitialized, (HRESULT)0x8004701D},
      {&CQORBRTDSimulatorErrorReporter::ReportOperationPending, (HRESULT)0x80047057},
      {&CQORBRTDSimulatorErrorReporter::ReportOutOfMemory, (HRESULT)0x80047056},
      {&CQORBRTDSimulatorErrorReporter::ReportFileReadError, (HRESULT)0x80047003},
      {&CQORBRTDSimulatorErrorReporter::ReportResetFailed, (HRESULT)0x8004705F},
      {&CQORBRTDSimulatorErrorReporter::ReportUnknownResource, (HRESULT)0x80047060},
      {&CQORBRTDSimulatorErrorReporter::ReportStatusNotAvailable, (HRESULT)0x8004705D},
      {&CQORBRTDSimulatorErrorReporter::ReportTooManyOpenFiles, (HRESULT)0x80047023},
      {&CQORBRTDSimulatorErrorReporter::ReportUnexpectedResponse, (HRESULT)0x80047059},
      {&CQORBRTDSimulatorErrorReporter::ReportUnknownChannelName, (HRESULT)0x80047020},
      {&CQORBRTDSimulatorErrorReporter::ReportUnknownNameInSelector, (HRESULT)0x80047065},
      {&CQORBRTDSimulatorErrorReporter::ReportUnknownPhysicalName, (HRESULT)0x80047067},
      {&CQORBRTDSimulatorErrorReporter::ReportFileWriteError, (HRESULT)0x80047004},
      {&CQORBRTDSimulatorErrorReporter::ReportErrorQueryNotSupported, 0x00047068},
      {&CQORBRTDSimulatorErrorReporter::ReportIdQueryNotSupported, 0x00047065},
      {&CQORBRTDSimulatorErrorReporter::ReportResetNotSupported, 0x00047066},
      {&CQORBRTDSimulatorErrorReporter::ReportRevisionQueryNotSupported, 0x00047069},
      {&CQORBRTDSimulatorErrorReporter::ReportSelfTestNotSupported, 0x00047067},
  };
  for (const auto& c : cases) {
    // The inner parentheses are required, because a call binds tighter than the .* operator. The
    // member access c.report binds tighter still and needs none.
    EXPECT_EQ((reporter_.*c.report)(""), c.hr);
    // Warnings have to leave error information too, which the result alone would not show. Hex
    // output makes a failing row easy to find in the table.
    EXPECT_TRUE(TakeThreadError().present) << std::hex << c.hr;
  }
}

// A failure below leaves its error information; the I/O report takes it as its insert.
void LeavePendingError(const wchar_t* description) {
  // Assertions that stop at a failure return from the function they stand in, which must therefore
  // return void. Here they leave this helper, not the test that called it.
  ComPtr<ICreateErrorInfo> create;
  ASSERT_TRUE(SUCCEEDED(CreateErrorInfo(create.Out())));
  // The interface declares the parameter as a non-const string although it only reads it, hence
  // the cast.
  create->SetDescription(const_cast<wchar_t*>(description));
  ComPtr<IErrorInfo> info;
  // The same object is asked for its reading interface, since that is the one the thread's error
  // slot accepts.
  ASSERT_TRUE(SUCCEEDED(create.As(&info)));
  // The thread takes its own reference, so the error outlives both smart pointers when this
  // function returns.
  SetErrorInfo(0, info.Get());
}

TEST_F(ReporterTest, IoReportsInsertThePendingErrorDescription) {
  // The error has to be pending before the report is made: the report reads its description first
  // and then puts its own error in its place.
  LeavePendingError(L"Connection reset by peer");
  EXPECT_EQ(reporter_.ReportIOError("while reading"), (HRESULT)0x80044214);
  ThreadError error = TakeThreadError();
  EXPECT_EQ(error.description, L"QORBRTDSimulator: I/O error: Connection reset by peer.\r\nwhile reading");
  EXPECT_EQ(error.helpContext, 3u);

  // Nothing is pending now, because the read above cleared the first report, so the insert is
  // empty and the text ends in ": .". Without that read, the whole I/O error text would turn up
  // inside the timeout message.
  EXPECT_EQ(reporter_.ReportIOTimeout(""), (HRESULT)0x80044215);
  EXPECT_EQ(TakeThreadError().description, L"QORBRTDSimulator: I/O timeout error: .");
}

}  // namespace
