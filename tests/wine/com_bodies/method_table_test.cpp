// Every one of the driver's COM methods, called as a client calls it: refused before
// Initialize or answering (the exempt ones), refusing each null pointer it fills in the
// order it checks them, touching nothing of a refused call, returning its result in
// simulation, leaving its output cleared when the card fails under it, and (on a
// channel) refusing everything once its session is closed.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/emulator/card_emulator.h"
#include "tests/emulator/rtd_card_model.h"
#include "tests/wine/com_bodies/driver_session.h"
#include "tests/wine/com_bodies/method_rows.h"

namespace com_bodies {
namespace {

constexpr HRESULT kNotInitialized = static_cast<HRESULT>(0x8004701D);
constexpr HRESULT kNullPointer = static_cast<HRESULT>(0x80047058);
constexpr int kCardSlot = 3;

ComApartment apartment;

void ExpectError(const MethodRow& row, const std::wstring& description) {
  const ErrorSeen error = TakeError();
  ASSERT_TRUE(error.present) << "no error information";
  EXPECT_EQ(description, error.description);
  EXPECT_TRUE(IsEqualIID(*row.iid, error.iid)) << "not the IID of " << row.interfaceName;
}

bool NothingTouched(const CallArgs& a) {
  return a.Untouched(Output::kFlag) && a.Untouched(Output::kNumber) && a.Untouched(Output::kReal) &&
         a.Untouched(Output::kText) && a.Untouched(Output::kObject) && a.array == nullptr;
}

bool IsInitialized(IIviDriver* driver) {
  VARIANT_BOOL value = VARIANT_FALSE;
  return SUCCEEDED(driver->get_Initialized(&value)) && value != VARIANT_FALSE;
}

// Each null pointer the row names, in order, with the ones before it valid.
void ExpectNullChecks(const MethodRow& row, Calls& s) {
  for (size_t i = 0; i < row.nullable.size(); ++i) {
    SCOPED_TRACE(row.nullable[i]);
    CallArgs a(static_cast<int>(i));
    EXPECT_EQ(kNullPointer, row.call(s, a));
    ExpectError(row, NullPointerText(row.method, row.nullable[i]));
    EXPECT_TRUE(NothingTouched(a));
  }
}

void ExpectSimulatedResult(const MethodRow& row, Calls& s) {
  CallArgs a;
  a.textGivenAway = row.textInOut;
  const HRESULT hr = row.call(s, a);
  EXPECT_EQ(row.simulated, hr);
  // A successful getter has cleared or written its output.
  if (SUCCEEDED(hr) && row.output != Output::kNone) {
    EXPECT_FALSE(a.Untouched(row.output));
  }
}

std::string RowName(const ::testing::TestParamInfo<MethodRow>& info) { return info.param.Name(); }

class DriverMethod : public DriverTestWithParam<MethodRow> {};

TEST_P(DriverMethod, ChecksThenAnswers) {
  const MethodRow& row = GetParam();
  Calls s;
  s.d = NewDriver();
  ASSERT_TRUE(s.d.driver);
  {
    SCOPED_TRACE("before Initialize");
    CallArgs a;
    a.textGivenAway = row.textInOut;
    const HRESULT hr = row.call(s, a);
    if (row.exempt) {
      EXPECT_EQ(row.beforeInitialize, hr);
    } else {
      EXPECT_EQ(kNotInitialized, hr);
      ExpectError(row, NotInitializedText());
      EXPECT_TRUE(NothingTouched(a));
      // The session is checked before any pointer.
      if (!row.nullable.empty()) {
        CallArgs withNull(0);
        EXPECT_EQ(kNotInitialized, row.call(s, withNull));
      }
    }
  }
  if (!IsInitialized(s.d.driver.Get())) {
    ASSERT_EQ(S_OK, InitializeSimulated(s.d.driver.Get()));
  }
  {
    SCOPED_TRACE("initialized");
    ExpectNullChecks(row, s);
    ExpectSimulatedResult(row, s);
  }
  if (IsInitialized(s.d.driver.Get())) {
    EXPECT_EQ(S_OK, s.d.driver->Close());
  }
}

INSTANTIATE_TEST_SUITE_P(Driver, DriverMethod, ::testing::ValuesIn(DriverRows()), RowName);

class ChannelMethod : public DriverTestWithParam<MethodRow> {};

TEST_P(ChannelMethod, ChecksThenAnswersAndRefusesOnceDetached) {
  const MethodRow& row = GetParam();
  Calls s;
  s.d = NewDriver();
  ASSERT_TRUE(s.d.driver);
  ASSERT_EQ(S_OK, InitializeSimulated(s.d.driver.Get()));
  s.c = Channel(s.d.driver.Get(), L"CH1");
  ASSERT_TRUE(s.c.channel && s.c.preset && s.c.ramp);
  ExpectNullChecks(row, s);
  ExpectSimulatedResult(row, s);

  ASSERT_EQ(S_OK, s.d.driver->Close());
  SCOPED_TRACE("detached by Close");
  CallArgs a;
  EXPECT_EQ(kNotInitialized, row.call(s, a));
  ExpectError(row, NotInitializedText());
  EXPECT_TRUE(NothingTouched(a));
  if (!row.nullable.empty()) {
    CallArgs withNull(0);
    EXPECT_EQ(kNotInitialized, row.call(s, withNull));
  }
}

INSTANTIATE_TEST_SUITE_P(Channel, ChannelMethod, ::testing::ValuesIn(ChannelRows()), RowName);

// With the card gone from its slot every card read fails: a getter's [out, retval]
// is then the value the body cleared, and Read and ReadFile keep the caller's value.
using FailingCard = DriverTest;

TEST_F(FailingCard, GettersLeaveTheirOutputClearedAndReadsKeepTheCallersValue) {
  auto mainframe = emu::CardEmulator::OnRandomLoopback();
  mainframe->Insert(kCardSlot, std::make_shared<emu::RtdCardModel>());
  Calls s;
  s.d = NewDriver();
  ASSERT_TRUE(s.d.driver);
  ASSERT_EQ(S_OK, InitializeOn(s.d.driver.Get(), mainframe->Address(), kCardSlot));
  s.c = Channel(s.d.driver.Get(), L"CH1");
  mainframe->Remove(kCardSlot);

  int rowsRun = 0;
  for (const auto* rows : {&DriverRows(), &ChannelRows()}) {
    for (const MethodRow& row : *rows) {
      if (!row.readsCard) continue;
      SCOPED_TRACE(row.Name());
      CallArgs a;
      EXPECT_TRUE(FAILED(row.call(s, a)));
      EXPECT_TRUE(a.Cleared(row.output));
      ++rowsRun;
    }
  }
  EXPECT_GT(rowsRun, 20);

  CallArgs read;
  EXPECT_TRUE(
      FAILED(s.d.calibration->Read(nullptr, QORBRTDSimulatorCalibrationConstantDate, &read.real)));
  EXPECT_EQ(CallArgs::kRealSentinel, read.real);
  CallArgs readFile;
  readFile.textGivenAway = true;
  EXPECT_TRUE(FAILED(s.d.calibration->ReadFile(1, &readFile.text)));
  EXPECT_TRUE(readFile.TextKept());
  s.d.driver->Close();
}

}  // namespace
}  // namespace com_bodies
