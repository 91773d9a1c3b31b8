// Initialize by a logical name over an IVI Configuration Store that fails while the
// session is read, as COM and C clients meet it: the store's HRESULT, and a description
// (the C session's error text) that names the member that failed, whatever way the store
// failed. The stand-in serves the store, made to fail on one member at a time.
#include "tests/wine/capi/real_driver_fixture.h"

#include <oleauto.h>

#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_ptr.h"
#include "tests/wine/ivi_config_server/standin_fixture.h"

namespace capi_test {
namespace {

const char kStore[] =
    "[DriverSession Bench]\n"
    "Simulate = true\n"
    "DriverSetup = slots=(1=rtd)\n"
    "HardwareAsset = Card\n"
    "VirtualName Ch = CH 1:8:1\n"
    "[LogicalName MyRTD]\n"
    "Session = Bench\n"
    "[HardwareAsset Card]\n"
    "IOResourceDescriptor = TCPIP0::192.0.2.10::INSTR\n";

const std::string kFailure = "QORBRTDSimulator: Unrecoverable failure.\r\nIVI Configuration Store member '";

struct Row {
  const wchar_t* member;
  TestFaultKind kind;
  HRESULT hr;
  HRESULT result;
  std::string description;
};

const Row kRows[] = {
    {L"IIviDriverSession.HardwareAsset", TestFaultKind::kUnknownName, S_OK, DISP_E_UNKNOWNNAME,
     kFailure + "DriverSession.HardwareAsset' failed: HRESULT 0x80020006."},
    {L"IIviDriverSession.Cache", TestFaultKind::kWrongType, S_OK, DISP_E_TYPEMISMATCH,
     kFailure + "DriverSession.Cache' gave no boolean: HRESULT 0x80020005."},
    {L"IIviHardwareAsset.IOResourceDescriptor", TestFaultKind::kRaiseBare, E_FAIL, E_FAIL,
     kFailure + "DriverSession.HardwareAsset.IOResourceDescriptor' failed: HRESULT 0x80004005."},
    {L"IIviVirtualName.MapTo", TestFaultKind::kReturn, E_UNEXPECTED, E_UNEXPECTED,
     kFailure + "DriverSession.VirtualNames.Item(1).MapTo' failed: HRESULT 0x8000FFFF."},
    {L"IIviDriverSession.DriverSetup", TestFaultKind::kReturnWithInfo, E_ACCESSDENIED, E_ACCESSDENIED,
     kFailure + "DriverSession.DriverSetup' failed: HRESULT 0x80070005. Test fault on 'DriverSetup'."},
    // The store's own description of an exception it raised stands as it is.
    {L"IIviDriverSession.DriverSetup", TestFaultKind::kRaise, E_ACCESSDENIED, E_ACCESSDENIED,
     "Test fault on 'DriverSetup'."},
};

class StoreFailureTest : public RealDriverTest {
 protected:
  void SetUp() override {
    RealDriverTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(SUCCEEDED(registration_.Result())) << registration_.LoadFailure();
    locations_.SetProcessDefault(folder_.Write(L"bench.store", kStore));
  }

  StandInRegistration registration_;
  StoreLocations locations_;
  StoreFolder folder_;
};

std::string TakeDescription() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Out()) != S_OK || !info) return "<no error information>";
  ComBstr text;
  info->GetDescription(text.Out());
  return text.ToNarrow(CP_THREAD_ACP);
}

HRESULT InitializeByCom(const char* resource, std::string* description) {
  ComPtr<IIviDriver> driver;
  HRESULT hr = CoCreateInstance(CLSID_QORBRTDSimulator, nullptr, CLSCTX_INPROC_SERVER, IID_IIviDriver,
                                driver.OutVoid());
  if (FAILED(hr)) return hr;
  ComBstr name = ComBstr::FromNarrow(resource, CP_THREAD_ACP);
  ComBstr options = ComBstr::Copy(L"");
  SetErrorInfo(0, nullptr);
  hr = driver->Initialize(name.Get(), VARIANT_FALSE, VARIANT_FALSE, options.Get());
  *description = TakeDescription();
  if (SUCCEEDED(hr)) driver->Close();
  return hr;
}

TEST_F(StoreFailureTest, ALogicalNameOfAWorkingStoreInitializes) {
  std::string description;
  EXPECT_EQ(InitializeByCom("MyRTD", &description), S_OK) << description;
  ViSession vi = VI_NULL;
  EXPECT_EQ(QORBRTDSimulator_InitWithOptions(const_cast<char*>("MyRTD"), VI_FALSE, VI_FALSE, "", &vi), VI_SUCCESS)
      << ErrorOf(VI_NULL).text;
  if (vi != VI_NULL) sessions_.push_back(vi);
}

TEST_F(StoreFailureTest, ComInitializeNamesTheFailingMember) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.description);
    StandInFault fault(row.member, row.kind, row.hr);
    ASSERT_EQ(fault.Result(), S_OK) << fault.LoadFailure();
    std::string description;
    EXPECT_EQ(InitializeByCom("MyRTD", &description), row.result);
    EXPECT_EQ(description, row.description);
  }
}

// The HRESULTs of the store are none of the driver's own, so C callers see VI_ERROR; the
// error text is what tells them where the store failed.
TEST_F(StoreFailureTest, CInitGivesTheFailingMemberAsErrorText) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.description);
    StandInFault fault(row.member, row.kind, row.hr);
    ASSERT_EQ(fault.Result(), S_OK) << fault.LoadFailure();
    MarkError(VI_NULL);
    ViSession vi = VI_NULL;
    EXPECT_EQ(QORBRTDSimulator_InitWithOptions(const_cast<char*>("MyRTD"), VI_FALSE, VI_FALSE, "", &vi),
              static_cast<ViStatus>(VI_ERROR));
    EXPECT_EQ(vi, VI_NULL);
    const ErrorRecord error = ErrorOf(VI_NULL);
    EXPECT_EQ(error.code, static_cast<ViStatus>(VI_ERROR));
    EXPECT_EQ(error.text, row.description);
  }
}

}  // namespace
}  // namespace capi_test
