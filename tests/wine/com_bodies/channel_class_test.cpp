// The channel objects against the card emulator: each reaches its own channel on the
// wire, the arrays of doubles go in and out as a client gives and expects them, and a
// channel kept after Close reaches nothing. The channel objects are the real class; the
// driver object under them is the tests' own (ChannelTestDriver).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_safe_array.h"
#include "tests/emulator/card_emulator.h"
#include "tests/emulator/emu_body.h"
#include "tests/emulator/rtd_card_model.h"
#include "tests/wine/com_bodies/channel_test_driver.h"
#include "tests/wine/com_bodies/driver_session.h"
#include "tests/wine/com_support/allocation_spy.h"

namespace com_bodies {
namespace {

// The fixture inserts the card in this slot, opens the driver on it and filters recorded requests
// by it, so all three must use the same number.
constexpr int kCardSlot = 3;
constexpr std::uint32_t kOpGetCoefficients = 0x000B010C;
constexpr std::uint32_t kOpPutPresetPoints = 0x000B011B;
// Comes back both when the card is gone and when the driver refuses an empty array before sending.
// The code alone therefore does not show whether the wire was reached, and tests that care also
// look at the recorded requests.
constexpr HRESULT kDriverError = static_cast<HRESULT>(0x80044001);
constexpr HRESULT kNotInitialized = static_cast<HRESULT>(0x8004701D);

// SafeArrayPutElement takes an index within the array's own bounds, not a position from zero:
// Doubles(1, {10, 20, 30}) fills indexes 1, 2 and 3. The result owns the array, so a test uses
// Detach when the called method may destroy it and Get when it stays with the test.
ComSafeArray Doubles(LONG lowerBound, const std::vector<double>& values) {
  ComSafeArray array =
      ComSafeArray::CreateVector(VT_R8, lowerBound, static_cast<ULONG>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) {
    LONG index = lowerBound + static_cast<LONG>(i);
    double value = values[i];
    EXPECT_EQ(S_OK, SafeArrayPutElement(array.Get(), &index, &value));
  }
  return array;
}

// Returns the elements in index order, whatever the lower bound, and leaves ownership with the
// caller. It passes a single index, so it suits one-dimensional arrays only.
std::vector<double> Elements(SAFEARRAY* array) {
  std::vector<double> values;
  // With the upper bound starting below the lower, the loop does not run if the bounds cannot be
  // read, and the result is empty.
  LONG lower = 0, upper = -1;
  SafeArrayGetLBound(array, 1, &lower);
  SafeArrayGetUBound(array, 1, &upper);
  for (LONG i = lower; i <= upper; ++i) {
    double value = 0;
    SafeArrayGetElement(array, &i, &value);
    values.push_back(value);
  }
  return values;
}

// A null channel gives an empty set rather than a crash here; the caller has to check the
// pointers, as SetUp does for CH1.
ChannelInterfaces Interfaces(const ComPtr<IQORBRTDSimulatorChannel>& channel) {
  ChannelInterfaces c;
  c.channel = channel;
  if (!channel) return c;
  EXPECT_EQ(S_OK,
            channel->QueryInterface(__uuidof(IQORBRTDSimulatorChannelPreset), c.preset.OutVoid()));
  EXPECT_EQ(S_OK,
            channel->QueryInterface(__uuidof(IQORBRTDSimulatorChannelRamp), c.ramp.OutVoid()));
  return c;
}

// Each test gets its own emulator on the loopback address, with one card model and a driver opened
// on it. Calls go through the channel interfaces over the wire to the card, and a test then checks
// either the model's state or the requests the emulator recorded.
class ChannelOnCard : public ::testing::Test {
 protected:
  // The order matters: the card must be in its slot before the driver opens on it, and channels
  // are fetched from the opened driver. Clearing the requests comes last, so a test counts only
  // what it causes itself.
  void SetUp() override {
    mainframe = emu::CardEmulator::OnRandomLoopback();
    card = std::make_shared<emu::RtdCardModel>();
    mainframe->Insert(kCardSlot, card);
    driver = ComPtr<ChannelTestDriver>::Adopt(ChannelTestDriver::Create());
    ASSERT_TRUE(driver);
    ASSERT_EQ(S_OK, driver->InitializeOn(mainframe->Address(), kCardSlot));
    ch1 = Channel(L"CH1");
    ASSERT_TRUE(ch1.channel && ch1.preset && ch1.ramp);
    mainframe->ClearRequests();
  }
  // The driver can be null here, after a failed SetUp or a test that released it, or already
  // closed by the test.
  void TearDown() override {
    if (driver && driver->IsInitialized()) driver->Close();
  }
  ChannelInterfaces Channel(const wchar_t* name) { return Interfaces(driver->Channel(name)); }
  // The card's requests with this operation code, in order.
  std::vector<emu::RecordedRequest> Requests(std::uint32_t opcode) const {
    std::vector<emu::RecordedRequest> found;
    for (const auto& r : mainframe->Requests()) {
      if (r.slot == kCardSlot && r.opcode == opcode) found.push_back(r);
    }
    return found;
  }

  // Members are destroyed in reverse order, so the channel and driver pointers are released first,
  // then the card and emulator, and the apartment goes last.
  ComApartment apartment;
  std::unique_ptr<emu::CardEmulator> mainframe;
  std::shared_ptr<emu::RtdCardModel> card;
  ComPtr<ChannelTestDriver> driver;
  ChannelInterfaces ch1;
};

// All eight channels are written before any is read, with values that differ by channel: CH3 gets
// 1003.0 and 203.0. A write that landed on another channel would show up in the second loop.
TEST_F(ChannelOnCard, EachChannelObjectReachesItsOwnChannel) {
  for (int n = 1; n <= 8; ++n) {
    const std::wstring name = L"CH" + std::to_wstring(n);
    ChannelInterfaces ch = Channel(name.c_str());
    ASSERT_TRUE(ch.channel);
    EXPECT_EQ(S_OK, ch.channel->put_Output(1000.0 + n));
    EXPECT_EQ(S_OK, ch.ramp->put_EndResistance(200.0 + n));
    EXPECT_EQ(S_OK, ch.preset->put_Mode(n % 2 ? QORBRTDSimulatorPresetModeEnd
                                              : QORBRTDSimulatorPresetModeCyclic));
  }
  for (int n = 1; n <= 8; ++n) {
    SCOPED_TRACE(n);
    const emu::RtdChannelState state = card->Channel(n);
    EXPECT_EQ(1000.0 + n, state.output);
    EXPECT_EQ(200.0 + n, state.endResistance);
    EXPECT_EQ(n % 2 ? 1001 : 1000, state.presetMode);
  }
}

TEST_F(ChannelOnCard, CoefficientsComeAsANewArrayOfThreeFromIndexZero) {
  mainframe->Script(
      kOpGetCoefficients,
      emu::Reply::Of(0, emu::BodyWriter().Double(3.9083e-3).Double(-5.775e-7).Double(-4.183e-12)));
  // One element at index 5 differs from the expected result in both count and lower bound, so an
  // earlier array left in place could not pass.
  ComSafeArray earlier = Doubles(5, {7.0});
  SAFEARRAY* array = earlier.Detach();  // the caller's earlier array, handed over
  ASSERT_EQ(S_OK, ch1.channel->GetCoefficients(&array));
  // Taking ownership straight after the successful call frees the new array even if a later
  // assertion ends the test.
  ComSafeArray result = ComSafeArray::Adopt(array);
  VARTYPE type = VT_EMPTY;
  ASSERT_EQ(S_OK, SafeArrayGetVartype(array, &type));
  EXPECT_EQ(VT_R8, type);
  EXPECT_EQ(1u, SafeArrayGetDim(array));
  LONG lower = -1;
  SafeArrayGetLBound(array, 1, &lower);
  EXPECT_EQ(0, lower);
  EXPECT_EQ((std::vector<double>{3.9083e-3, -5.775e-7, -4.183e-12}), Elements(array));
}

TEST_F(ChannelOnCard, AFailedArrayReadKeepsTheCallersArray) {
  mainframe->Remove(kCardSlot);
  ComSafeArray earlier = Doubles(0, {1.0, 2.0});
  // Get leaves ownership with the local object, because a failed call must neither free nor
  // replace the caller's array.
  SAFEARRAY* array = earlier.Get();
  EXPECT_EQ(kDriverError, ch1.channel->GetCoefficients(&array));
  EXPECT_EQ(earlier.Get(), array);
  EXPECT_EQ((std::vector<double>{1.0, 2.0}), Elements(array));
  EXPECT_EQ(kDriverError, ch1.preset->GetPresetPoints(&array));
  EXPECT_EQ(earlier.Get(), array);
}

// The caller's earlier array goes only when the system destroys it. One it will not
// destroy stays the caller's, as it was, and the new array is freed: counted on the task
// allocator, every block made from before the caller's array to after its release is
// freed again. Wine destroys a fixed-size array that is not locked like any other, so
// that one is replaced; a client language holds its fixed arrays locked.
TEST_F(ChannelOnCard, AnEarlierArrayTheSystemWillNotDestroyStaysTheCallers) {
  static AllocationSpy spy;  // outlives the test should a leak keep it registered
  // Blocks that a string cache holds on to after the strings are freed would count as outstanding
  // below.
  ASSERT_TRUE(SwitchStringCacheOff());
  const struct {
    const char* name;
    USHORT features;  // added to the earlier array's
    bool locked;
    HRESULT result;
  } cases[] = {
      {"locked", 0, true, DISP_E_ARRAYISLOCKED},
      {"fixed size and locked", FADF_FIXEDSIZE, true, DISP_E_ARRAYISLOCKED},
      {"fixed size", FADF_FIXEDSIZE, false, S_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Registered before the earlier array is made, so that its blocks are counted too, and revoked
    // at the end of each round so that the next can register again.
    ASSERT_EQ(S_OK, CoRegisterMallocSpy(&spy));
    SAFEARRAY* earlier = Doubles(0, {1.0, 2.0}).Detach();
    earlier->fFeatures |= c.features;
    if (c.locked) ASSERT_EQ(S_OK, SafeArrayLock(earlier));
    SAFEARRAY* array = earlier;
    EXPECT_EQ(c.result, ch1.channel->GetCoefficients(&array));
    if (FAILED(c.result)) {
      EXPECT_EQ(earlier, array);
      EXPECT_EQ((std::vector<double>{1.0, 2.0}), Elements(array));
    } else {
      EXPECT_NE(earlier, array);
      EXPECT_EQ(3u, Elements(array).size());
    }
    // A locked array cannot be destroyed, so the test's own lock must come off first. When the
    // array was replaced, the pointer names the new one, which the test never locked.
    if (c.locked && array == earlier) SafeArrayUnlock(array);
    EXPECT_EQ(S_OK, SafeArrayDestroy(array));
    // Read after the destroy, when nothing from this round should be left, and before the spy is
    // revoked.
    EXPECT_EQ(0, spy.Outstanding()) << "blocks of the task allocator leaked";
    CoRevokeMallocSpy();
  }
}

TEST_F(ChannelOnCard, PresetPointsFromAnyLowerBoundGoInIndexOrder) {
  // The elements sit at indexes 1 to 3, so code that assumed a start at zero would miss the first
  // point or fail.
  ComSafeArray points = Doubles(1, {10.0, 20.0, 30.0});
  SAFEARRAY* array = points.Get();
  ASSERT_EQ(S_OK, ch1.preset->PutPresetPoints(&array));
  EXPECT_EQ((std::vector<double>{10.0, 20.0, 30.0}), card->Channel(1).presetPoints);
  EXPECT_EQ(points.Get(), array);  // an [in] array stays the caller's
  // Read back through the other array method.
  SAFEARRAY* read = nullptr;
  ASSERT_EQ(S_OK, ch1.preset->GetPresetPoints(&read));
  ComSafeArray readBack = ComSafeArray::Adopt(read);
  EXPECT_EQ((std::vector<double>{10.0, 20.0, 30.0}), Elements(read));
}

TEST_F(ChannelOnCard, AnEmptyArrayIsRefusedByTheCountCheckWithNothingSent) {
  ComSafeArray points = ComSafeArray::CreateVector(VT_R8, 0, 0);
  SAFEARRAY* array = points.Get();
  EXPECT_EQ(kDriverError, ch1.preset->PutPresetPoints(&array));
  const ErrorSeen error = TakeError();
  // Finding the prefix at position 0 means that the text starts with it; the length check below
  // requires some message after it.
  EXPECT_EQ(0u, error.description.find(L"QORBRTDSimulator: "))
      << std::string(error.description.begin(), error.description.end());
  EXPECT_GT(error.description.size(), std::wstring(L"QORBRTDSimulator: ").size());
  EXPECT_TRUE(Requests(kOpPutPresetPoints).empty());
}

// The element type is checked before anything is sent: neither the variants nor the longs are
// converted to doubles.
TEST_F(ChannelOnCard, ArraysOfOtherTypesAreRefusedUnread) {
  SAFEARRAYBOUND bound{3, 0};
  ComSafeArray variants = ComSafeArray::Adopt(SafeArrayCreate(VT_VARIANT, 1, &bound));
  ComSafeArray longs = ComSafeArray::Adopt(SafeArrayCreate(VT_I4, 1, &bound));
  for (SAFEARRAY* array : {variants.Get(), longs.Get()}) {
    SAFEARRAY* argument = array;
    EXPECT_EQ(DISP_E_TYPEMISMATCH, ch1.preset->PutPresetPoints(&argument));
  }
  SAFEARRAY* none = nullptr;
  // For a null array only failure is required, not a particular code. The request check that
  // follows covers all three refused calls.
  EXPECT_TRUE(FAILED(ch1.preset->PutPresetPoints(&none)));
  EXPECT_TRUE(Requests(kOpPutPresetPoints).empty());
}

TEST_F(ChannelOnCard, ATwoDimensionalArrayIsReadAlongItsFirstDimension) {
  // Dimension 1 runs 0..2, dimension 2 runs 5..6: the points are those at index 5.
  SAFEARRAYBOUND bounds[2] = {{3, 0}, {2, 5}};
  ComSafeArray grid = ComSafeArray::Adopt(SafeArrayCreate(VT_R8, 2, bounds));
  ASSERT_TRUE(grid.Get());
  LONG lower1 = -1, upper1 = -1, lower2 = -1, upper2 = -1;
  SafeArrayGetLBound(grid.Get(), 1, &lower1);
  SafeArrayGetUBound(grid.Get(), 1, &upper1);
  SafeArrayGetLBound(grid.Get(), 2, &lower2);
  SafeArrayGetUBound(grid.Get(), 2, &upper2);
  // These checks pin down that the first bound given is dimension 1, on which the expected points
  // depend.
  ASSERT_EQ(0, lower1);
  ASSERT_EQ(2, upper1);
  ASSERT_EQ(5, lower2);
  for (LONG i = lower1; i <= upper1; ++i) {
    for (LONG j = lower2; j <= upper2; ++j) {
      LONG index[2] = {i, j};  // index[0] belongs to dimension 1
      // The value tells the position: index {1, 5} holds 200 and {1, 6} holds 201. Reading along
      // dimension 2 would give 100, 101 instead of 100, 200, 300.
      double value = 100.0 * (i + 1) + (j - lower2);
      ASSERT_EQ(S_OK, SafeArrayPutElement(grid.Get(), index, &value));
    }
  }
  SAFEARRAY* argument = grid.Get();
  ASSERT_EQ(S_OK, ch1.preset->PutPresetPoints(&argument));
  EXPECT_EQ((std::vector<double>{100.0, 200.0, 300.0}), card->Channel(1).presetPoints);
}

// COM identity is decided by IUnknown: two interface pointers belong to one object exactly when
// their IUnknown pointers are equal, so those are compared and not the interface pointers
// themselves.
TEST_F(ChannelOnCard, PresetAndRampAreTheSameObject) {
  ComPtr<IQORBRTDSimulatorChannelPreset> preset;
  ComPtr<IQORBRTDSimulatorChannelRamp> ramp;
  ASSERT_EQ(S_OK, ch1.channel->get_Preset(preset.Out()));
  ASSERT_EQ(S_OK, ch1.channel->get_Ramp(ramp.Out()));
  ComPtr<IUnknown> a, b, c;
  ch1.channel->QueryInterface(IID_IUnknown, a.OutVoid());
  preset->QueryInterface(IID_IUnknown, b.OutVoid());
  ramp->QueryInterface(IID_IUnknown, c.OutVoid());
  EXPECT_EQ(a.Get(), b.Get());
  EXPECT_EQ(a.Get(), c.Get());
  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(S_OK, ch1.channel->QueryInterface(IID_ISupportErrorInfo, support.OutVoid()));
  EXPECT_EQ(S_OK, support->InterfaceSupportsErrorInfo(__uuidof(IQORBRTDSimulatorChannelRamp)));
  // The driver's own interface is not one of the channel's, so the channel must not claim error
  // information for it.
  EXPECT_EQ(S_FALSE, support->InterfaceSupportsErrorInfo(__uuidof(IQORBRTDSimulator)));
  ComPtr<IDispatch> dispatch;
  EXPECT_EQ(E_NOINTERFACE, ch1.channel->QueryInterface(IID_IDispatch, dispatch.OutVoid()));
}

// A channel belongs to the session it was fetched in. Opening the same driver on the same card
// again does not revive it; the client has to fetch a new one.
TEST_F(ChannelOnCard, AChannelKeptAfterCloseReachesNothingEvenAfterANewSession) {
  ASSERT_EQ(S_OK, driver->Close());
  double value = 5.0;
  EXPECT_EQ(kNotInitialized, ch1.channel->get_Output(&value));
  const ErrorSeen error = TakeError();
  EXPECT_EQ(NotInitializedText(), error.description);
  EXPECT_TRUE(IsEqualIID(__uuidof(IQORBRTDSimulatorChannel), error.iid));
  // The failed read leaves the caller's variable as it was.
  EXPECT_EQ(5.0, value);

  ASSERT_EQ(S_OK, driver->InitializeOn(mainframe->Address(), kCardSlot));
  mainframe->ClearRequests();
  EXPECT_EQ(kNotInitialized, ch1.ramp->put_RampTime(1.0));
  ComPtr<IQORBRTDSimulatorChannelPreset> preset;
  // Even a property that only hands out another interface of the same object is refused once the
  // session has ended.
  EXPECT_EQ(kNotInitialized, ch1.channel->get_Preset(preset.Out()));
  EXPECT_TRUE(mainframe->Requests().empty());
  ChannelInterfaces fresh = Channel(L"CH1");
  // The old channel is still held here, so its address cannot have been reused and differing
  // pointers do mean different objects.
  EXPECT_NE(fresh.channel.Get(), ch1.channel.Get());
  EXPECT_EQ(S_OK, fresh.ramp->put_RampTime(1.0));
}

// The delayed reply keeps the channel's call open for 300 ms while the main thread closes and
// releases the driver. The call must still end with S_OK, and the channel must answer as not
// initialized afterwards.
TEST_F(ChannelOnCard, CloseAndReleaseWaitForACallInProgressOnAChannel) {
  emu::FaultRule slow;
  slow.fault = emu::Fault::kDelay;
  slow.delay = std::chrono::milliseconds(300);
  slow.slot = kCardSlot;
  mainframe->AddFault(slow);
  HRESULT inProgress = E_FAIL;
  double value = 0.0;
  IQORBRTDSimulatorChannel* channel = ch1.channel.Get();
  std::thread caller([&] {
    // COM is initialized per thread, so the caller enters an apartment of its own.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    inProgress = channel->get_Output(&value);
    CoUninitialize();
  });
  // SetUp cleared the record, so one request means that the channel's call has reached the
  // emulator and Close really overlaps it.
  ASSERT_TRUE(mainframe->WaitForRequests(1, std::chrono::milliseconds(2000)));
  // The driver goes while the channel's call still waits for the card.
  EXPECT_EQ(S_OK, driver->Close());
  driver.Reset();
  caller.join();
  EXPECT_EQ(S_OK, inProgress);
  // The fixture still holds the channel, which stays callable after the driver pointer was
  // released.
  EXPECT_EQ(static_cast<HRESULT>(0x8004701D), ch1.channel->get_Output(&value));
}

}  // namespace
}  // namespace com_bodies
