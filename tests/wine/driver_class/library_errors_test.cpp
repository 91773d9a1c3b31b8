// Library errors as a client reads them back: the rows of the library-error map give
// their own HRESULT with the driver's text, every other code gives 0x80044001 with the
// library's text; the error information names the method's interface, the driver's
// ProgID and, for the driver-specific errors, the help file.
#include <gtest/gtest.h>

#include <string>

#include "com/portable/library_error_map.h"
#include "driver_fixture.h"
#include "framework/driver_error_reporter.h"
#include "platform/com_support/com_bstr.h"

namespace driver_class {
namespace {

struct RowText {
  std::uint32_t code;
  const wchar_t* text;  // after "QORBRTDSimulator: ", filled with "a1", "a2", "a3"
};

// Every row of the map, in its order, as a client reads its message.
const RowText kRows[] = {
    {0x80047061, L"The driver is already initialized."},
    {0x8004704B, L"The 'a1' name in the option string is unknown."},
    {0x8004704C, L"The 'a1' value in the option string is unknown."},
    {0x80047066, L"The repeated capability selector is badly-formed."},
    {0x80047062, L"The simulation state cannot be changed."},
    {0x80047002, L"Cannot open file."},
    {0x80047000, L"Unrecoverable failure."},
    {0x80047044, L"A channel name is required."},
    {0x8004705B, L"File not found."},
    {0x8004705E, L"Instrument ID query failed."},
    {0x80047001, L"Instrument error detected.  Use ErrorQuery() to determine error(s)."},
    {0x8004705C, L"Invalid file format."},
    {0x80047063, L"The number of levels in the selector is not valid for the 'a1' repeated capability."},
    {0x8004700B, L"The path name is invalid."},
    {0x80047064, L"The range 'a1' is not valid for the repeated capability 'a2'."},
    {0x80047010, L"Invalid value 'a1' for method 'a2', parameter 'a3'."},
    {0x80047011, L"Does not support this class-compliant feature: method 'a1'."},
    {0x80047049, L"The option string is missing an option name."},
    {0x8004704A, L"The option string is missing an option value."},
    {0x8004701D, L"A connection to the instrument has not been established."},
    {0x80047058, L"Null pointer passed for method 'a1', parameter 'a2'."},
    {0x80047057, L"Operation in progress."},
    {0x80047056, L"Could not allocate necessary memory."},
    {0x80047012, L"Does not support this class-compliant feature: property 'a1'."},
    {0x80047003, L"Error reading file."},
    {0x8004705F, L"Instrument reset failed."},
    {0x80047060, L"Unknown resource."},
    {0x8004705D, L"The instrument status is not available."},
    {0x80047023, L"Too many files are opened."},
    {0x80047059, L"Unexpected response from the instrument."},
    {0x80047020, L"Unknown channel name."},
    {0x80047065, L"Unknown name in selector."},
    {0x80047067, L"Unknown physical repeated capability selector."},
    {0x80047013, L"Does not support this class-compliant feature: Enumeration value 'a1' passed as "
                 L"the value for parameter 'a2' in method 'a3'."},
    {0x80047004, L"Error writing file."},
    {0x00047068, L"Error query is not supported by this instrument."},
    {0x00047065, L"ID Query is not supported by this instrument."},
    {0x00047066, L"Reset is not supported by this instrument."},
    {0x00047069, L"Firmware revision query is not supported by this instrument."},
    {0x00047067, L"Self test is not supported by this instrument."},
};

// Each row's message, filled with as many of the exception's texts as the row names,
// returns the row's code as the HRESULT (warnings as success codes with the text set).
TEST(LibraryErrorMap, EveryRowGivesItsCodeAndItsText) {
  const LibraryErrorRow* row = LibraryErrorMap + 1;  // after the success row
  for (const RowText& expected : kRows) {
    ASSERT_NE(row->code, kEndOfMap);
    EXPECT_EQ(static_cast<std::uint32_t>(row->code), expected.code);
    CQORBRTDSimulatorErrorReporter reporter(nullptr);
    MessageInserts inserts;
    const char* texts[] = {"a1", "a2", "a3"};
    for (std::int32_t i = 0; i < row->argumentCount; ++i) inserts.push_back(texts[i]);
    EXPECT_EQ(static_cast<std::uint32_t>(reporter.ReportError(row->messageId, inserts)),
              expected.code);
    EXPECT_EQ(TakeError().description, std::wstring(L"QORBRTDSimulator: ") + expected.text)
        << std::hex << expected.code;
    ++row;
  }
  EXPECT_EQ(row->code, kEndOfMap);
}

// A DriverSetup item the library does not know: 0x80047010 with its three texts, the
// DriverSetup part as the library holds it (lower case, no blanks), the method and the
// parameter; the error information names the method's interface and the driver's ProgID.
TEST(ReportException, ClassCodeKeepsItsHResultWithTheDriversText) {
  RegisteredDriver registered;
  ASSERT_TRUE(registered.Ok());
  ComPtr<IQORBRTDSimulator> driver = NewDriver();
  ASSERT_TRUE(driver);
  EXPECT_EQ(static_cast<HRESULT>(0x80047010),
            Initialize(driver.Get(), "", "Simulate=true, DriverSetup=slots=(1=rtd), Bogus = 1"));
  const ErrorSeen error = TakeError();
  EXPECT_EQ(error.description,
            L"QORBRTDSimulator: Invalid value 'slots=(1=rtd),bogus=1' for method 'Initialize', "
            L"parameter 'optionsString'.");
  EXPECT_TRUE(IsEqualGUID(error.iid, __uuidof(IIviDriver)));
  EXPECT_EQ(error.source, L"QORBRTDSimulator.QORBRTDSimulator.1");
  EXPECT_EQ(error.helpFile, L"");
  EXPECT_EQ(error.helpContext, 0u);
}

// A card's own error code has no row: 0x80044001 with the library's text, and the help
// file and context of the driver-specific errors.
TEST(ReportException, UnmappedCodeIsTheSpecificDriverErrorWithTheLibrarysText) {
  RegisteredDriver registered;
  ASSERT_TRUE(registered.Ok());
  Mainframe mainframe;
  ComPtr<IQORBRTDSimulator> driver = NewDriver();
  ASSERT_TRUE(driver);
  ASSERT_EQ(S_OK, Initialize(driver.Get(), mainframe.Resource(), mainframe.Options()));
  EXPECT_EQ(static_cast<HRESULT>(0x80044001),
            driver->put_Mode(static_cast<QORBRTDSimulatorModeEnum>(999)));
  const ErrorSeen error = TakeError();
  ASSERT_TRUE(error.present);
  EXPECT_EQ(error.description.rfind(L"QORBRTDSimulator: ", 0), 0u);
  EXPECT_GT(error.description.size(), std::wstring(L"QORBRTDSimulator: ").size());
  EXPECT_TRUE(IsEqualGUID(error.iid, __uuidof(IQORBRTDSimulator)));
  EXPECT_EQ(error.helpFile, L"QORBRTDSimulator.chm");
  EXPECT_EQ(error.helpContext, 3u);
  EXPECT_EQ(error.source, L"QORBRTDSimulator.QORBRTDSimulator.1");
  EXPECT_EQ(S_OK, driver->Close());
}

// An unknown channel name reaches the layer, which throws a class code.
TEST(ReportException, UnknownChannelNameOfACalibrationRead) {
  ComPtr<IQORBRTDSimulator> driver = NewDriver();
  ASSERT_TRUE(driver);
  ASSERT_EQ(S_OK, Initialize(driver.Get(), "", kSimulated));
  ComPtr<IQORBRTDSimulatorCalibration> calibration = As<IQORBRTDSimulatorCalibration>(driver.Get());
  ComBstr channel = ComBstr::FromNarrow("CH99", CP_ACP);
  double value = 1.5;
  const HRESULT hr = calibration->Read(channel.Get(), QORBRTDSimulatorCalibrationConstantDate, &value);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(value, 1.5);  // the caller's value stays when the read fails
  EXPECT_TRUE(TakeError().present);
  EXPECT_EQ(S_OK, driver->Close());
}

}  // namespace
}  // namespace driver_class
