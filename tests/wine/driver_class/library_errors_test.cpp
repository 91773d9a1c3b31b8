// Library errors as a client reads them back through GetErrorInfo: a class code keeps
// its HRESULT with the driver's text, any other code gives 0x80044001 with the library's
// text; the error information names the method's interface, the driver's ProgID and,
// for the driver-specific errors, the help file. (The map row by row: direct_class_test.)
#include <gtest/gtest.h>

#include <string>

#include "driver_fixture.h"
#include "platform/com_support/com_bstr.h"

namespace driver_class {
namespace {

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
  const HRESULT hr =
      calibration->Read(channel.Get(), QORBRTDSimulatorCalibrationConstantDate, &value);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(value, 1.5);  // the caller's value stays when the read fails
  EXPECT_TRUE(TakeError().present);
  EXPECT_EQ(S_OK, driver->Close());
}

}  // namespace
}  // namespace driver_class
