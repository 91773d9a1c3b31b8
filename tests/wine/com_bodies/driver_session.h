// Driver objects made the way a client's COM makes them: from the driver DLL's class
// object (the DLL of this build, loaded by path, nothing registered), then used only
// through the interfaces a client asks for.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/com_support/com_ptr.h"
#include "qorb_rtd_simulator.h"

namespace com_bodies {

// What a client finds on one driver object.
struct DriverInterfaces {
  ComPtr<IQORBRTDSimulator> driver;
  ComPtr<IIviDriverOperation> operation;
  ComPtr<IIviDriverIdentity> identity;
  ComPtr<IIviComponentIdentity> component;
  ComPtr<IIviDriverUtility> utility;
  ComPtr<IQORBRTDSimulatorChannels> channels;
  ComPtr<IQORBRTDSimulatorPlatform> platform;
  ComPtr<IQORBRTDSimulatorTrigger> trigger;
  ComPtr<IQORBRTDSimulatorCalibration> calibration;
  ComPtr<IQORBRTDSimulatorCalibrationCard> card;
};

// What a client finds on one channel object.
struct ChannelInterfaces {
  ComPtr<IQORBRTDSimulatorChannel> channel;
  ComPtr<IQORBRTDSimulatorChannelPreset> preset;
  ComPtr<IQORBRTDSimulatorChannelRamp> ramp;
};

// A new driver object (not initialized) with every interface asked for; the test fails
// (and the pointers are empty) when the DLL cannot make one.
DriverInterfaces NewDriver();

// True when the driver DLL serves its driver class; else false and why.
bool DriverClassServed(std::string* why);

// Tests of the driver DLL: each fails at once, with the reason, when the DLL does not load
// or serves no driver class (a skip would pass the program with nothing tested).
template <class Base>
class WithDriverClass : public Base {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(DriverClassServed(&why)) << "the driver DLL serves no driver class: " << why;
  }
};
using DriverTest = WithDriverClass<::testing::Test>;
template <class Param>
using DriverTestWithParam = WithDriverClass<::testing::TestWithParam<Param>>;

// Initialize in simulation with one card of eight channels.
HRESULT InitializeSimulated(IIviDriver* driver);
// Initialize against a mainframe on `address` with its card in `slot`, with extra
// DriverSetup items after the slot list (", Trace=true" and the like).
HRESULT InitializeOn(IIviDriver* driver, const std::string& address, int slot,
                     const std::string& driverSetup = std::string());
HRESULT Initialize(IIviDriver* driver, const std::wstring& resource, const std::wstring& options);

// The channel object of that name from the driver's collection.
ChannelInterfaces Channel(IQORBRTDSimulator* driver, const wchar_t* name);

// The calling thread's error information, taken (so a second look finds none).
struct ErrorSeen {
  bool present = false;
  std::wstring description;
  GUID iid{};
  std::wstring source;
};
ErrorSeen TakeError();

// Message texts of the driver's table, filled.
std::wstring NotInitializedText();
std::wstring NullPointerText(const std::string& method, const std::string& parameter);

// COM in the multithreaded apartment for the test program's life.
class ComApartment {
 public:
  ComApartment() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
  ~ComApartment() { CoUninitialize(); }
};

}  // namespace com_bodies
