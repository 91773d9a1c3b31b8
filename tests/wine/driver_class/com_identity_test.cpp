// What a client sees of the driver object's COM identity: the interfaces it hands out
// and which of them share a pointer, error-information support, class information from
// the embedded type library, and aggregation.
#include <gtest/gtest.h>

#include <atomic>

#include "driver_fixture.h"

namespace driver_class {
namespace {

// Each test makes its own driver object and examines it through COM calls alone. Pointer is the
// shared tool: it queries for an interface, gives the reference straight back and returns the bare
// address, or null when the query fails. That address serves for comparison only, since no
// reference stands behind it. Two faces belong to one object when their IUnknown addresses match,
// and the tests of interface properties and of aggregation rest on this. Outer plays the
// aggregating object in the last test, where the identity seen by a client has to be its own and
// not the driver's.
template <class I>
void* Pointer(IUnknown* object) {
  void* p = nullptr;
  if (SUCCEEDED(object->QueryInterface(__uuidof(I), &p))) static_cast<IUnknown*>(p)->Release();
  return p;
}

TEST(DriverIdentity, HandsOutItsInterfacesAndSharesThePointersOfDerivedOnes) {
  ComPtr<IQORBRTDSimulator> driver = NewDriver();
  ASSERT_TRUE(driver);
  EXPECT_EQ(Pointer<IIviDriver>(driver.Get()), Pointer<IQORBRTDSimulator>(driver.Get()));
  EXPECT_EQ(Pointer<IIviComponentIdentity>(driver.Get()),
            Pointer<IIviDriverIdentity>(driver.Get()));
  EXPECT_EQ(Pointer<IProvideClassInfo>(driver.Get()), Pointer<IProvideClassInfo2>(driver.Get()));
  // The address that stands for the whole object is the one its ISupportErrorInfo face has.
  EXPECT_EQ(Pointer<IUnknown>(driver.Get()), Pointer<ISupportErrorInfo>(driver.Get()));
  for (void* p :
       {Pointer<IIviDriverOperation>(driver.Get()), Pointer<IIviDriverUtility>(driver.Get()),
        Pointer<IQORBRTDSimulatorChannels>(driver.Get()),
        Pointer<IQORBRTDSimulatorPlatform>(driver.Get()),
        Pointer<IQORBRTDSimulatorTrigger>(driver.Get()),
        Pointer<IQORBRTDSimulatorCalibration>(driver.Get()),
        Pointer<IQORBRTDSimulatorCalibrationCard>(driver.Get())}) {
    EXPECT_NE(p, nullptr);
  }
  // Null means the query failed: the object offers no IDispatch, and a single channel is not one
  // of its faces although the channels collection is.
  EXPECT_EQ(Pointer<IDispatch>(driver.Get()), nullptr);
  EXPECT_EQ(Pointer<IQORBRTDSimulatorChannel>(driver.Get()), nullptr);
}

// The properties that return an interface hand out another face of the same object.
TEST(DriverIdentity, InterfacePropertiesReachTheSameObject) {
  ComPtr<IQORBRTDSimulator> driver = NewDriver();
  ASSERT_TRUE(driver);
  // COM requires a query for IUnknown to give the same address from every face of an object, while
  // the other interface pointers may differ, so this one value identifies the driver.
  void* identity = Pointer<IUnknown>(driver.Get());
  ComPtr<IIviDriverOperation> operation;
  ComPtr<IIviDriverIdentity> ivi;
  ComPtr<IIviDriverUtility> utility;
  ComPtr<IQORBRTDSimulatorChannels> channels;
  ComPtr<IQORBRTDSimulatorPlatform> platform;
  ComPtr<IQORBRTDSimulatorTrigger> trigger;
  ComPtr<IQORBRTDSimulatorCalibration> calibration;
  ComPtr<IQORBRTDSimulatorCalibrationCard> card;
  ASSERT_EQ(S_OK, driver->get_DriverOperation(operation.Out()));
  ASSERT_EQ(S_OK, driver->get_Identity(ivi.Out()));
  ASSERT_EQ(S_OK, driver->get_Utility(utility.Out()));
  ASSERT_EQ(S_OK, driver->get_Channels(channels.Out()));
  ASSERT_EQ(S_OK, driver->get_Platform(platform.Out()));
  ASSERT_EQ(S_OK, driver->get_Trigger(trigger.Out()));
  ASSERT_EQ(S_OK, driver->get_Calibration(calibration.Out()));
  // The card is reached in two steps, through the calibration face, so the call above has to
  // succeed first.
  ASSERT_EQ(S_OK, calibration->get_Card(card.Out()));
  for (IUnknown* face : std::initializer_list<IUnknown*>{
           operation.Get(), ivi.Get(), utility.Get(), channels.Get(), platform.Get(), trigger.Get(),
           calibration.Get(), card.Get()}) {
    EXPECT_EQ(Pointer<IUnknown>(face), identity);
  }
}

TEST(DriverIdentity, SupportsErrorInformationForItsThirteenInterfacesOnly) {
  ComPtr<IQORBRTDSimulator> driver = NewDriver();
  ASSERT_TRUE(driver);
  ComPtr<ISupportErrorInfo> support = As<ISupportErrorInfo>(driver.Get());
  const IID supported[] = {__uuidof(IProvideClassInfo),
                           __uuidof(IProvideClassInfo2),
                           __uuidof(IQORBRTDSimulator),
                           __uuidof(IIviDriver),
                           __uuidof(IIviDriverOperation),
                           __uuidof(IIviDriverIdentity),
                           __uuidof(IIviComponentIdentity),
                           __uuidof(IIviDriverUtility),
                           __uuidof(IQORBRTDSimulatorChannels),
                           __uuidof(IQORBRTDSimulatorPlatform),
                           __uuidof(IQORBRTDSimulatorTrigger),
                           __uuidof(IQORBRTDSimulatorCalibration),
                           __uuidof(IQORBRTDSimulatorCalibrationCard)};
  for (const IID& iid : supported) EXPECT_EQ(S_OK, support->InterfaceSupportsErrorInfo(iid));
  // S_FALSE is itself a success code, so the exact value is compared. The object does hand out the
  // first two interfaces, yet does not list them as sources of error information.
  for (const IID& iid : {IID_IUnknown, __uuidof(ISupportErrorInfo),
                         __uuidof(IQORBRTDSimulatorChannel), IID_IDispatch}) {
    EXPECT_EQ(S_FALSE, support->InterfaceSupportsErrorInfo(iid));
  }
}

TEST(DriverIdentity, ClassInformationIsTheDriverClassOfTheEmbeddedLibrary) {
  ComPtr<IQORBRTDSimulator> driver = NewDriver();
  ASSERT_TRUE(driver);
  ComPtr<IProvideClassInfo2> info = As<IProvideClassInfo2>(driver.Get());
  ComPtr<ITypeInfo> type;
  ASSERT_EQ(S_OK, info->GetClassInfo(type.Out()));
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(S_OK, type->GetTypeAttr(&attr));
  EXPECT_EQ(attr->typekind, TKIND_COCLASS);
  EXPECT_TRUE(IsEqualGUID(attr->guid, CLSID_QORBRTDSimulator));
  // The attributes belong to the type information and go back to the same object, after the last
  // read of them.
  type->ReleaseTypeAttr(attr);
  ComPtr<ITypeLib> library;
  UINT index = 0;
  ASSERT_EQ(S_OK, type->GetContainingTypeLib(library.Out(), &index));
  TLIBATTR* libAttr = nullptr;
  ASSERT_EQ(S_OK, library->GetLibAttr(&libAttr));
  EXPECT_TRUE(IsEqualGUID(libAttr->guid, LIBID_QORBRTDSimulatorLib));
  EXPECT_EQ(libAttr->wMajorVerNum, 3);
  EXPECT_EQ(libAttr->wMinorVerNum, 13);
  library->ReleaseTLibAttr(libAttr);
  GUID source{};
  // The GUID starts zeroed, so the check after this call shows that the failure stored no other
  // value in it.
  EXPECT_EQ(E_FAIL, info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source));
  EXPECT_TRUE(IsEqualGUID(source, GUID_NULL));
}

// An outer object that counts its references and hands everything else to the inner part.
class Outer : public IUnknown {
 public:
  STDMETHOD(QueryInterface)(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown)) {
      *out = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    // Inner holds the driver's own IUnknown, which answers for itself. A pointer that delegated to
    // the outer object would send the query back here without end.
    return inner ? inner->QueryInterface(iid, out) : E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
  // Reaching zero deletes nothing, because the test keeps this object on the stack.
  STDMETHOD_(ULONG, Release)() override { return --refs; }

  // Starts at one for the test's own hold on the object.
  std::atomic<ULONG> refs{1};
  IUnknown* inner = nullptr;
};

TEST(DriverIdentity, AggregatesUnderAnOuterObjectThatOwnsItsIdentity) {
  Outer outer;
  // An aggregated object can only be requested as IUnknown, so asking for any other interface at
  // creation is refused.
  EXPECT_EQ(CLASS_E_NOAGGREGATION, CreateDriver(&outer, __uuidof(IQORBRTDSimulator),
                                                reinterpret_cast<void**>(&outer.inner)));
  ASSERT_EQ(S_OK, CreateDriver(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)));
  {
    // The block makes both pointers release before the inner object is let go below.
    ComPtr<IIviDriver> driver;
    ASSERT_EQ(S_OK, outer.QueryInterface(__uuidof(IIviDriver), driver.OutVoid()));
    // Read after the query, so the reference held by driver is already counted and only the one
    // from get_Utility can add to it.
    const ULONG before = outer.refs;
    ComPtr<IIviDriverUtility> utility;
    ASSERT_EQ(S_OK, driver->get_Utility(utility.Out()));
    EXPECT_EQ(outer.refs, before + 1);  // the facet counts on the outer object
    EXPECT_EQ(Pointer<IUnknown>(utility.Get()), static_cast<IUnknown*>(&outer));
    EXPECT_EQ(S_OK, Initialize(driver.Get(), "", kSimulated));
    EXPECT_EQ(S_OK, driver->Close());
  }
  // This drops the reference CreateDriver gave; zero shows that nothing else still holds the inner
  // object.
  EXPECT_EQ(0u, outer.inner->Release());
}

}  // namespace
}  // namespace driver_class
