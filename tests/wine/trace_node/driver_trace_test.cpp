// The driver's trace set-up at Initialize, the records of Initialize and Close, and its
// enumeration formatter.
#include <gtest/gtest.h>

#include "framework/method_trace.h"
#include "framework/trace_parameter.h"
#include "framework/trace_writer.h"
#include "tests/wine/trace/trace_fixture.h"
#include "tests/wine/trace_node/test_driver.h"

using namespace trace_test;

namespace {

// A COM method of the driver object as its entry body runs it: the trace after the checks.
template <class Body>
HRESULT Method(TraceTestDriver& driver, const char* iface, const char* name, Body body) {
  // Declared before trace, so it outlives it: locals are destroyed in reverse order, and trace is
  // given the address of hr while body() has yet to set the result.
  HRESULT hr = S_OK;
  // Built before body() runs. For Initialize that is before the file is opened, for Close while it
  // is still open; the first test relies on this difference.
  CMethodTrace trace(driver.GetTraceWriter(), iface, name, &hr, {nullptr});
  hr = body();
  return hr;
}

// Runs Initialize inside Method, so that a trace object surrounds it as it does the other calls.
// The default option string leaves the trace settings alone; a test sets them on the writer or
// passes its own string.
HRESULT InitializeTraced(TraceTestDriver& driver, const wchar_t* optionString = L"Simulate=true") {
  BSTR resource = SysAllocString(L"TCPIP0::localhost::INSTR");
  BSTR options = SysAllocString(optionString);
  // The lambda captures by reference, which holds because Method calls it before returning.
  const HRESULT hr = Method(driver, "IIviDriver", "Initialize",
                            [&] { return driver.Initialize(resource, VARIANT_FALSE, VARIANT_FALSE, options); });
  // By COM's rule for input strings the caller frees them, so both go here whether Initialize
  // succeeded or failed.
  SysFreeString(resource);
  SysFreeString(options);
  return hr;
}

}  // namespace

// Five calls go through Method, but three records are expected: Initialize comes too early for the
// file and the last get_Revision too late.
TEST(DriverTrace, InitializeIsNeverInTheFileAndCloseIsLast) {
  // Declared before driver, so the driver is destroyed first and the folder object is still there
  // when that happens.
  ScratchFolder folder;
  TraceTestDriver driver;
  driver.GetTraceWriter()->SetTrace(true);
  driver.GetTraceWriter()->SetTraceName("session");
  ASSERT_EQ(InitializeTraced(driver), S_OK);
  EXPECT_EQ(driver.GetTraceWriter()->GetState(), CTraceWriter::kTraceOpen);
  Method(driver, "IIviDriverOperation", "get_Cache", [] { return S_OK; });
  Method(driver, "IIviDriverIdentity", "get_Revision", [] { return S_OK; });
  EXPECT_EQ(Method(driver, "IIviDriver", "Close", [&] { return driver.Close(); }), S_OK);
  EXPECT_EQ(driver.GetTraceWriter()->GetState(), CTraceWriter::kTraceNotOpen);
  // A call after Close is not written into the closed file.
  Method(driver, "IIviDriverIdentity", "get_Revision", [] { return S_OK; });
  const mini_xml::Document d = ParseTrace(ReadFile(folder.File(L"session.xml")));
  // Comparing the whole list in file order checks the order of the records and the absence of
  // Initialize and of the late call in one go.
  std::vector<std::string> names;
  for (const auto& record : d.root.children) names.push_back(Attr(record, "Name"));
  EXPECT_EQ(names, (std::vector<std::string>{"get_Cache", "get_Revision", "Close"}));
}

// Nothing is set on the writer here, so the open file, its name and the size limit can come only
// from the keys after DriverSetup= in the option string.
TEST(DriverTrace, DriverSetupKeysSwitchTheTraceOn) {
  ScratchFolder folder;
  TraceTestDriver driver;
  ASSERT_EQ(InitializeTraced(driver, L"Simulate=true, DriverSetup=Trace=true, TraceName=keyed, TraceSizeMax=-1"),
            S_OK);
  EXPECT_EQ(driver.GetTraceWriter()->GetTraceSizeMax(), -1);
  EXPECT_EQ(Method(driver, "IIviDriver", "Close", [&] { return driver.Close(); }), S_OK);
  const mini_xml::Document d = ParseTrace(ReadFile(folder.File(L"keyed.xml")));
  // ASSERT rather than EXPECT, because the next check indexes the first child and must not run on
  // an empty list.
  ASSERT_EQ(d.root.children.size(), 1u);
  EXPECT_EQ(Attr(d.root.children[0], "Name"), "Close");
}

// With the trace off StartTrace still succeeds. It opens no file, yet the base name is in place
// afterwards and is independent of the trace name "off".
TEST(DriverTrace, StartTraceOpensTheFileOnlyWhenTraceIsOn) {
  ScratchFolder folder;
  TraceTestDriver driver;
  driver.GetTraceWriter()->SetTraceName("off");
  EXPECT_EQ(driver.StartTrace(), S_OK);
  EXPECT_EQ(driver.GetTraceWriter()->GetState(), CTraceWriter::kTraceNotOpen);
  EXPECT_EQ(driver.GetTraceWriter()->GetBaseName(), L"QORBRTDSimulator");
  EXPECT_TRUE(folder.Files().empty());
  // The earlier call with the trace off does not use up the start: the same driver opens its file
  // on the second call, named after the trace name plus ".xml".
  driver.GetTraceWriter()->SetTrace(true);
  EXPECT_EQ(driver.StartTrace(), S_OK);
  EXPECT_EQ(driver.GetTraceWriter()->GetState(), CTraceWriter::kTraceOpen);
  EXPECT_EQ(folder.Files(), (std::vector<std::wstring>{L"off.xml"}));
}

// The name alone has 270 characters, over the limit of 259 whatever folder comes before it.
TEST(DriverTrace, OverLongTraceNameIsRefusedWithTheInvalidPathMessage) {
  ScratchFolder folder;
  TraceTestDriver driver;
  // The value the recording reporter answers with. Getting it back from StartTrace shows that the
  // driver returns the reporter's result.
  driver.reporter.result = static_cast<HRESULT>(0x8004700B);
  driver.GetTraceWriter()->SetTrace(true);
  driver.GetTraceWriter()->SetTraceName(std::string(270, 'x'));
  EXPECT_EQ(driver.StartTrace(), static_cast<HRESULT>(0x8004700B));
  ASSERT_EQ(driver.reporter.reports.size(), 1u);
  // rfind with position 0 is a starts-with test: it yields 0 only when the report begins with this
  // text, so the path that follows need not be spelled out.
  EXPECT_EQ(driver.reporter.reports[0].rfind("ReportInvalidPathName(The trace file path is longer than 259 "
                                             "characters: ",
                                             0),
            0u)
      << driver.reporter.reports[0];
  EXPECT_TRUE(folder.Files().empty());
  // Initialize fails with it and opens nothing.
  driver.reporter.reports.clear();
  EXPECT_EQ(InitializeTraced(driver), static_cast<HRESULT>(0x8004700B));
  EXPECT_FALSE(driver.IsInitialized());
}

// The path is short enough but its folder "missing" was never made, so the failure comes from the
// system when the file is created, not from the length check.
TEST(DriverTrace, FileThatCannotBeCreatedFailsInitialize) {
  ScratchFolder folder;
  TraceTestDriver driver;
  driver.GetTraceWriter()->SetTrace(true);
  driver.GetTraceWriter()->SetTraceName(Narrow(folder.File(L"missing\\t")));
  driver.reporter.reports.clear();
  const HRESULT hr = InitializeTraced(driver);
  // Only the facility is checked, so the test does not depend on which Win32 error the system
  // picks.
  EXPECT_EQ(HRESULT_FACILITY(hr), FACILITY_WIN32);
  EXPECT_FALSE(driver.IsInitialized());
  // The system's error comes with a text that names the file.
  ASSERT_EQ(driver.reporter.reports.size(), 1u);
  const std::string& report = driver.reporter.reports[0];
  // The report holds the HRESULT as a signed decimal: 0x80070003, for instance, would appear as
  // -2147024893.
  EXPECT_EQ(report.rfind("ReportHResult(" + std::to_string(hr) + "|The trace file cannot be created", 0), 0u)
      << report;
  EXPECT_NE(report.find("missing\\t.xml"), std::string::npos) << report;
}

// VARIANT_BOOL maps -1 to "1, ON" and 0 to "0, OFF", in both directions, and the second call shows
// that the case of the enum name does not matter.
TEST(DriverEnum, FormatParseAndLength) {
  TraceTestDriver driver;
  driver.reporter.result = static_cast<HRESULT>(0x80047777);
  std::string text;
  EXPECT_EQ(driver.FormatEnumValue("VARIANT_BOOL", -1, &text), S_OK);
  EXPECT_EQ(text, "1, ON");
  EXPECT_EQ(driver.FormatEnumValue("variant_bool", 0, &text), S_OK);
  EXPECT_EQ(text, "0, OFF");
  std::int32_t value = 5;
  EXPECT_EQ(driver.ParseEnumValue("VARIANT_BOOL", "1, ON", &value), S_OK);
  EXPECT_EQ(value, -1);
  std::int32_t length = -1;
  EXPECT_EQ(driver.GetEnumCommandLength("VARIANT_BOOL", &length), S_OK);
  // The length of the longer text: "0, OFF" has 6 characters, "1, ON" has 5.
  EXPECT_EQ(length, 6);
  EXPECT_EQ(driver.GetEnumCommandLength("QORBRTDSimulatorModeEnum", &length), S_OK);
  // A length query for this enum succeeds with 0, although formatting one of its values below is
  // refused as an unrecognized name.
  EXPECT_EQ(length, 0);
  EXPECT_TRUE(driver.reporter.reports.empty());

  EXPECT_EQ(driver.FormatEnumValue("QORBRTDSimulatorModeEnum", 1000, &text), static_cast<HRESULT>(0x80047777));
  EXPECT_EQ(driver.FormatEnumValue("VARIANT_BOOL", 2, &text), static_cast<HRESULT>(0x80047777));
  // 65535 has the same low 16 bits as -1 but is refused, so the value is not cut down to 16 bits
  // before the comparison.
  EXPECT_EQ(driver.FormatEnumValue("VARIANT_BOOL", 65535, &text), static_cast<HRESULT>(0x80047777));
  EXPECT_EQ(driver.ParseEnumValue("VARIANT_BOOL", "2", &value), static_cast<HRESULT>(0x80047777));
  EXPECT_EQ(driver.ParseEnumValue("Other", "1, ON", &value), static_cast<HRESULT>(0x80047777));
  // One report for each of the five refused calls, in call order. The successful calls above must
  // have left the list empty for this to match.
  EXPECT_EQ(driver.reporter.reports,
            (std::vector<std::string>{
                "ReportUnrecoverableFailure(Unrecognized enum name 'QORBRTDSimulatorModeEnum'.)",
                "ReportInvalidValue_CurrentMethod(nVal|2|%d|)",
                "ReportInvalidValue_CurrentMethod(nVal|65535|%d|)",
                "ReportUnexpectedResponse(Unexpected value '2' for enum 'VARIANT_BOOL'.)",
                "ReportUnrecoverableFailure(Unrecognized enum name 'Other'.)",
            }));
  // A null result pointer gives E_POINTER, not the reporter's 0x80047777 that the other refusals
  // return.
  EXPECT_EQ(driver.FormatEnumValue("VARIANT_BOOL", 1, nullptr), E_POINTER);
  EXPECT_EQ(driver.ParseEnumValue("VARIANT_BOOL", "1, ON", nullptr), E_POINTER);
  EXPECT_EQ(driver.GetEnumCommandLength("VARIANT_BOOL", nullptr), E_POINTER);
}
