// The COM class templates of the framework: a driver class made standalone or
// aggregated, and a channel class made by the tree's factory.
#include <atomic>

#include "framework_fixture.h"
#include "platform/com_support/com_agg_object.h"

namespace {

using ComTemplates = FrameworkTest;

// An outer object that aggregates a driver and hands every other interface to it.
class Outer final : public IUnknown {
 public:
  STDMETHOD(QueryInterface)(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown)) {
      *object = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    return inner->QueryInterface(iid, object);
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
  STDMETHOD_(ULONG, Release)() override {
    const ULONG count = --refs;
    if (count == 0) {
      inner->Release();
      delete this;
    }
    return count;
  }
  IUnknown* inner = nullptr;
  std::atomic<ULONG> refs{1};
};

TEST_F(ComTemplates, AnAggregatedDriverCountsItsChannelsReferencesOnTheOuterObject) {
  Outer* outer = new Outer();
  ASSERT_EQ(TestDriver::CreateInstance(outer, IID_IUnknown, reinterpret_cast<void**>(&outer->inner)), S_OK);
  TestDriver& driver = static_cast<CComAggObject<TestDriver>*>(outer->inner)->Contained();

  ASSERT_EQ(Init(driver, L"Simulate=true", false, /*reset=*/true), S_OK);  // Reset through the outer
  EXPECT_EQ(driver.calls.back(), "COM Reset in Reset");
  EXPECT_EQ(outer->refs.load(), 1u + 8 + 8);
  ASSERT_EQ(driver.Close(), S_OK);
  EXPECT_EQ(outer->refs.load(), 1u);
  EXPECT_EQ(Live().drivers.load(), 1);
  outer->Release();
}

TEST_F(ComTemplates, AChannelReachesItsDriverObjectOnlyWhileAttached) {
  DriverHandle driver = MakeDriver();
  ASSERT_EQ(Init(*driver, L""), S_OK);
  TestChannel* channel = driver->Channel(4);
  channel->AddRef();
  EXPECT_EQ(channel->GetDriverObject(), driver.get());
  EXPECT_EQ(channel->GetErrorReporter(), &driver->Reporter());
  // The channel has the driver's I/O object, which this driver does not have.
  IInstrumentIO* io = nullptr;
  EXPECT_EQ(channel->GetIO(&io), static_cast<HRESULT>(0x80044001));
  EXPECT_TRUE(Reported(driver->Reporter().Last(), 0x30, {"IO not available."}));
  // Error information is offered for the channel's interfaces only.
  EXPECT_EQ(channel->InterfaceSupportsErrorInfo(IID_ISupportErrorInfo), S_OK);
  EXPECT_EQ(channel->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  ASSERT_EQ(driver->Close(), S_OK);

  EXPECT_EQ(channel->GetDriverObject(), nullptr);
  EXPECT_EQ(channel->GetErrorReporter(), nullptr);
  driver->Reporter().Clear();
  EXPECT_EQ(channel->GetIO(&io), E_UNEXPECTED);
  EXPECT_EQ(io, nullptr);
  EXPECT_TRUE(driver->Reporter().Records().empty());
  channel->Release();
}

}  // namespace
