// The registered driver used from another apartment than the one it was made in: a
// session opened on one thread, its driver object and one of its channels handed to
// a thread of another apartment through the global interface table, and called
// there through proxies, as the type-library marshaler builds them from what
// registration wrote. Values set on either side are seen on the other.
//
// The platform these tests run on does not carry error information across
// apartments, so calls through proxies are judged by status and value alone.
#include <gtest/gtest.h>

#include <objbase.h>
#include <objidl.h>

#include <vector>

#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_ptr.h"
#include "platform/com_support/com_safe_array.h"
#include "qorb_rtd_simulator.h"
#include "tests/wine/com_module/apartment_thread.h"
#include "tests/wine/com_module/server_dll.h"
#include "tests/wine/com_module/server_footprint.h"

namespace qorb::test {
namespace {

struct Apartments {
  Apartment owner;   // where the session is opened
  Apartment caller;  // where it is used
};

ComPtr<IGlobalInterfaceTable> GlobalInterfaceTable() {
  ComPtr<IGlobalInterfaceTable> table;
  EXPECT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IGlobalInterfaceTable, table.OutVoid()),
            S_OK);
  return table;
}

// What the owner's apartment holds: the session, the channel it hands over and their
// entries in the global interface table. Made, read and released on the owner's
// thread only.
struct OwnerSide {
  ComPtr<IQORBRTDSimulator> driver;
  ComPtr<IQORBRTDSimulatorChannel> channel;
  DWORD driverCookie = 0;
  DWORD channelCookie = 0;

  void Open() {
    ASSERT_EQ(CoCreateInstance(CLSID_QORBRTDSimulator, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IQORBRTDSimulator, driver.OutVoid()),
              S_OK);
    const ComBstr resource = ComBstr::Copy(L"TCPIP0::simulated::INSTR");
    const ComBstr options = ComBstr::Copy(L"Simulate=True, DriverSetup=slots=(1=rtd)");
    ASSERT_EQ(driver->Initialize(resource.Get(), VARIANT_FALSE, VARIANT_FALSE, options.Get()),
              S_OK);
    ComPtr<IQORBRTDSimulatorChannels> channels;
    ASSERT_EQ(driver->get_Channels(channels.Out()), S_OK);
    const ComBstr name = ComBstr::Copy(L"CH1");
    ASSERT_EQ(channels->get_Item(name.Get(), channel.Out()), S_OK);
    ComPtr<IGlobalInterfaceTable> table = GlobalInterfaceTable();
    ASSERT_TRUE(table);
    ASSERT_EQ(table->RegisterInterfaceInGlobal(driver.Get(), IID_IQORBRTDSimulator,
                                               &driverCookie),
              S_OK);
    ASSERT_EQ(table->RegisterInterfaceInGlobal(channel.Get(), IID_IQORBRTDSimulatorChannel,
                                               &channelCookie),
              S_OK);
  }

  // The last references go; a session still open is closed by the driver then.
  void Release() {
    ComPtr<IGlobalInterfaceTable> table = GlobalInterfaceTable();
    for (DWORD cookie : {driverCookie, channelCookie})
      if (cookie != 0 && table) EXPECT_EQ(table->RevokeInterfaceFromGlobal(cookie), S_OK);
    channel.Reset();
    driver.Reset();
  }
};

template <class I>
ComPtr<I> FromGlobal(DWORD cookie) {
  ComPtr<I> object;
  ComPtr<IGlobalInterfaceTable> table = GlobalInterfaceTable();
  if (table) EXPECT_EQ(table->GetInterfaceFromGlobal(cookie, __uuidof(I), object.OutVoid()), S_OK);
  return object;
}

// The object is reached through a proxy: the test does cross an apartment boundary.
template <class I>
void ExpectProxy(const ComPtr<I>& object) {
  ComPtr<IClientSecurity> proxy;
  EXPECT_EQ(object.As(&proxy), S_OK) << "expected a proxy, got the object itself";
}

// Driver-wide calls: an IVI inherent interface (from the IVI driver type library),
// the driver's own root interface, the channel collection and a card-wide interface
// with an in-out text.
void UseDriver(IQORBRTDSimulator* driver) {
  ComPtr<IIviDriverIdentity> identity;
  ASSERT_EQ(driver->get_Identity(identity.Out()), S_OK);
  ComBstr revision;
  EXPECT_EQ(identity->get_Revision(revision.Out()), S_OK);
  EXPECT_EQ(revision.ToNarrow(CP_UTF8), "3.13.11.0");

  EXPECT_EQ(driver->put_Mode(QORBRTDSimulatorModeResistanceRamp), S_OK);

  ComPtr<IQORBRTDSimulatorChannels> channels;
  ASSERT_EQ(driver->get_Channels(channels.Out()), S_OK);
  ComBstr name;
  EXPECT_EQ(channels->get_Name(2, name.Out()), S_OK);
  EXPECT_EQ(name.ToNarrow(CP_UTF8), "CH2");
  ComPtr<IQORBRTDSimulatorChannel> second;
  ASSERT_EQ(channels->get_Item(name.Get(), second.Out()), S_OK);
  EXPECT_EQ(second->put_Output(42.25), S_OK);
  // A failure keeps its status on the way back.
  const ComBstr missing = ComBstr::Copy(L"CH99");
  ComPtr<IQORBRTDSimulatorChannel> none;
  EXPECT_TRUE(FAILED(channels->get_Item(missing.Get(), none.Out())));
  EXPECT_FALSE(none);

  ComPtr<IQORBRTDSimulatorCalibration> calibration;
  ASSERT_EQ(driver->get_Calibration(calibration.Out()), S_OK);
  EXPECT_EQ(calibration->put_CalMode(VARIANT_TRUE), S_OK);
  VARIANT_BOOL calMode = VARIANT_FALSE;
  EXPECT_EQ(calibration->get_CalMode(&calMode), S_OK);
  EXPECT_EQ(calMode, VARIANT_TRUE);
  ComBstr file = ComBstr::Copy(L"in");
  EXPECT_EQ(calibration->ReadFile(1, file.Out()), S_OK);
}

// Calls on the handed-over channel and on its ramp and preset facets, with values in,
// out, in and out, and arrays both ways.
void UseChannel(IQORBRTDSimulatorChannel* channel) {
  EXPECT_EQ(channel->put_Output(123.5), S_OK);
  double output = 0;
  EXPECT_EQ(channel->get_Output(&output), S_OK);
  EXPECT_EQ(output, 123.5);

  ComPtr<IQORBRTDSimulatorChannelRamp> ramp;
  ASSERT_EQ(channel->get_Ramp(ramp.Out()), S_OK);
  EXPECT_EQ(ramp->Configure(200.0, 2.5, 150.0), S_OK);
  double time = 0;
  EXPECT_EQ(ramp->get_RampTime(&time), S_OK);
  EXPECT_EQ(time, 2.5);

  ComPtr<IQORBRTDSimulatorChannelPreset> preset;
  ASSERT_EQ(ComPtr<IQORBRTDSimulatorChannel>(channel).As(&preset), S_OK);
  ComSafeArray points = ComSafeArray::CreateVector(VT_R8, 0, 3);
  {
    SafeArrayLockGuard lock(points.Get());
    ASSERT_TRUE(lock.Locked());
    auto* data = static_cast<double*>(points.Get()->pvData);
    data[0] = 100.0, data[1] = 110.0, data[2] = 120.0;
  }
  SAFEARRAY* raw = points.Get();
  EXPECT_EQ(preset->PutPresetPoints(&raw), S_OK);
  EXPECT_EQ(preset->put_Mode(QORBRTDSimulatorPresetModeEnd), S_OK);

  ComSafeArray coefficients;
  EXPECT_EQ(channel->GetCoefficients(coefficients.Out()), S_OK);
  EXPECT_EQ(coefficients.Get() != nullptr ? SafeArrayGetDim(coefficients.Get()) : 0u, 1u);
}

class CrossApartmentTest : public ::testing::TestWithParam<Apartments> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ivi_.loaded()) << ivi_.LoadFailure();
    ASSERT_TRUE(driver_.loaded()) << driver_.LoadFailure();
    ASSERT_EQ(ivi_.DllRegisterServer(), S_OK);
    ASSERT_EQ(driver_.DllRegisterServer(), S_OK);
  }

  ClassesRoots roots_;
  RegistryGuard guard_{roots_};
  ServerDll ivi_{IviTypeLibDllPath()};
  ServerDll driver_{DriverDllPath()};
};

TEST_P(CrossApartmentTest, DriverAndChannelWorkThroughProxies) {
  ApartmentThread owner(GetParam().owner);
  ApartmentThread caller(GetParam().caller);
  OwnerSide side;
  const bool opened = owner.Run([&] { side.Open(); });
  if (!opened || !side.channelCookie) {
    owner.Run([&] { side.Release(); });
    FAIL() << "no session to hand over";
  }
  const DWORD driverCookie = side.driverCookie;
  const DWORD channelCookie = side.channelCookie;

  EXPECT_TRUE(caller.Run([&] {
    ComPtr<IQORBRTDSimulator> driver = FromGlobal<IQORBRTDSimulator>(driverCookie);
    ComPtr<IQORBRTDSimulatorChannel> channel = FromGlobal<IQORBRTDSimulatorChannel>(channelCookie);
    ASSERT_TRUE(driver && channel);
    ExpectProxy(driver);
    ExpectProxy(channel);
    UseDriver(driver.Get());
    UseChannel(channel.Get());
  }));

  // What the caller set is what the owner's objects hold.
  EXPECT_TRUE(owner.Run([&] {
    double output = 0;
    EXPECT_EQ(side.channel->get_Output(&output), S_OK);
    EXPECT_EQ(output, 123.5);
    ComPtr<IQORBRTDSimulatorCalibration> calibration;
    ASSERT_EQ(side.driver->get_Calibration(calibration.Out()), S_OK);
    VARIANT_BOOL calMode = VARIANT_FALSE;
    EXPECT_EQ(calibration->get_CalMode(&calMode), S_OK);
    EXPECT_EQ(calMode, VARIANT_TRUE);
  }));

  // Closed from the caller's side, through the proxy, as a worker thread may end a session.
  EXPECT_TRUE(caller.Run([&] {
    ComPtr<IQORBRTDSimulator> driver = FromGlobal<IQORBRTDSimulator>(driverCookie);
    ASSERT_TRUE(driver);
    EXPECT_EQ(driver->Close(), S_OK);
    VARIANT_BOOL initialized = VARIANT_TRUE;
    EXPECT_EQ(driver->get_Initialized(&initialized), S_OK);
    EXPECT_EQ(initialized, VARIANT_FALSE);
  }));
  EXPECT_TRUE(owner.Run([&] { side.Release(); }));
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, CrossApartmentTest,
    ::testing::Values(Apartments{Apartment::kSingleThreaded, Apartment::kMultithreaded},
                      Apartments{Apartment::kSingleThreaded, Apartment::kSingleThreaded},
                      Apartments{Apartment::kMultithreaded, Apartment::kSingleThreaded}),
    [](const ::testing::TestParamInfo<Apartments>& info) {
      return std::string(ApartmentName(info.param.owner)) + "To" + ApartmentName(info.param.caller);
    });

}  // namespace
}  // namespace qorb::test
