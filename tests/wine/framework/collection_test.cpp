// The channel collection: Item by name, Count and Name by index.
#include "framework_fixture.h"

namespace {

using Collection = FrameworkTest;

// Static, so that the address stays valid for a scope that keeps it for the rest of a test.
const CCallContext& GetNameContext() {
  static const CCallContext context(IID_IUnknown, "IQORBRTDSimulatorChannels", "get_Name");
  return context;
}

// The channel that Item gives for a name, or null; the reference it took is dropped.
TestChannel* Item(TestDriver& driver, const wchar_t* name, HRESULT* hr) {
  // Starts as a non-null dummy, so a call that fails without clearing its output is not mistaken
  // for one that gives null.
  IUnknown* item = reinterpret_cast<IUnknown*>(1);
  // A null name stays a null BSTR, while L"" becomes an allocated empty one, so both forms of "no
  // name" reach the driver. The string is handed over with the call and not freed here.
  BSTR handedOver = name != nullptr ? SysAllocString(name) : nullptr;
  *hr = driver.GetRepCapItem("TestChannel", handedOver, IID_IUnknown, reinterpret_cast<void**>(&item));
  if (item == nullptr) return nullptr;
  item->Release();
  // The result is for comparing with the driver's own channel pointers before Close. It carries no
  // reference, so it is good only while the driver keeps the channel.
  return dynamic_cast<TestChannel*>(item);
}

TEST_F(Collection, ItemFindsAChannelByPhysicalNameInAnyCaseAndWithBlanks) {
  DriverHandle driver = MakeDriver();
  ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);
  for (const wchar_t* name : {L"CH3", L"ch3", L"  CH3  ", L"\tcH3 "}) {
    HRESULT hr = E_FAIL;
    // Channel() counts from 0, so CH3 is Channel(2). Case and surrounding blanks or tabs don't
    // matter.
    EXPECT_EQ(Item(*driver, name, &hr), driver->Channel(2)) << name;
    EXPECT_EQ(hr, S_OK);
  }
  EXPECT_TRUE(driver->Reporter().Records().empty());
  ASSERT_EQ(driver->Close(), S_OK);
}

TEST_F(Collection, ItemOfAnUnknownOrEmptyNameAmongSeveralReportsAnUnknownName) {
  DriverHandle driver = MakeDriver();
  ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);
  // With several channels an empty, blank or null name is ambiguous and fails like an unknown one.
  // "CH 3" fails as well: blanks are dropped around a name, not inside it.
  for (const wchar_t* name : {L"CH9", L"", L"   ", static_cast<const wchar_t*>(nullptr), L"CH 3"}) {
    HRESULT hr = S_OK;
    EXPECT_EQ(Item(*driver, name, &hr), nullptr);
    EXPECT_EQ(hr, static_cast<HRESULT>(0x80047067));
    EXPECT_TRUE(Reported(driver->Reporter().Last(), 0x24, {}));
  }
  ASSERT_EQ(driver->Close(), S_OK);
}

TEST_F(Collection, AnEmptyNameGivesTheOnlyChannel) {
  DriverHandle driver = MakeDriver();
  // Set before Init, which builds the collection from these names. With one channel left, a name
  // that is empty after trimming has a single possible meaning.
  driver->script.physicalNames = {"CH1"};
  ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);
  for (const wchar_t* name : {L"", L"  ", static_cast<const wchar_t*>(nullptr), L"ch1"}) {
    HRESULT hr = E_FAIL;
    EXPECT_EQ(Item(*driver, name, &hr), driver->Channel(0));
    EXPECT_EQ(hr, S_OK);
  }
  ASSERT_EQ(driver->Close(), S_OK);
}

TEST_F(Collection, ItemMapsAVirtualNameWhileNameKeepsThePhysicalOne) {
  DriverHandle driver = MakeDriver();
  ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);
  driver->MapVirtualName("Heater", "CH2");
  // Of a nested target the last part counts: "Slot1!!CH4" leads to CH4, which is Channel(3).
  driver->MapVirtualName("Nested", "Slot1!!CH4");
  HRESULT hr = E_FAIL;
  EXPECT_EQ(Item(*driver, L"heater", &hr), driver->Channel(1));
  EXPECT_EQ(Item(*driver, L"Nested", &hr), driver->Channel(3));
  BSTR name = nullptr;
  // Name counts from 1, so index 2 is the channel that Channel(1) gives. It still answers CH2, not
  // Heater.
  ASSERT_EQ(driver->GetRepCapName("TestChannel", "Channel", 2, &name), S_OK);
  EXPECT_EQ(Text(name), "CH2");
  // A configured instance name stands in for the physical name (exact case of the key).
  driver->SetInstanceName("Channel!!CH2", "Heater output");
  // Differs from the real key by its small c alone, so CH3 keeps its physical name below.
  driver->SetInstanceName("channel!!CH3", "not used");
  ASSERT_EQ(driver->GetRepCapName("TestChannel", "Channel", 2, &name), S_OK);
  EXPECT_EQ(Text(name), "Heater output");
  ASSERT_EQ(driver->GetRepCapName("TestChannel", "Channel", 3, &name), S_OK);
  EXPECT_EQ(Text(name), "CH3");
  ASSERT_EQ(driver->Close(), S_OK);
}

TEST_F(Collection, CountAndNamesFollowThePhysicalNames) {
  DriverHandle driver = MakeDriver();
  ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);
  LONG count = 0;
  ASSERT_EQ(driver->GetRepCapCount("TestChannel", &count), S_OK);
  EXPECT_EQ(count, 8);
  for (LONG i = 1; i <= 8; ++i) {
    BSTR name = nullptr;
    ASSERT_EQ(driver->GetRepCapName("TestChannel", "Channel", i, &name), S_OK);
    EXPECT_EQ(Text(name), "CH" + std::to_string(i));
  }
  ASSERT_EQ(driver->Close(), S_OK);
}

TEST_F(Collection, AnIndexOutsideOneToCountNamesTheMethodInProgress) {
  DriverHandle driver = MakeDriver();
  ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);
  // The scope puts get_Name in progress until the end of the test. The reports below take their
  // method insert from it.
  TestDriver::CallScope inGetName(*driver, GetNameContext());
  // One below the first index, one above the count of 8, and a negative value that must not wrap
  // round to a large index.
  for (LONG index : {0, 9, -1}) {
    BSTR name = nullptr;
    EXPECT_EQ(driver->GetRepCapName("TestChannel", "Channel", index, &name),
              static_cast<HRESULT>(0x80047010));
    EXPECT_EQ(name, nullptr);
    EXPECT_TRUE(Reported(driver->Reporter().Last(), 0x08, {std::to_string(index), "get_Name", "Index"}));
  }
  ASSERT_EQ(driver->Close(), S_OK);
}

TEST_F(Collection, MissingEntryAndNullOutputsFailWithoutErrorInformation) {
  DriverHandle driver = MakeDriver();
  LONG count = 0;
  BSTR name = nullptr;
  void* item = nullptr;
  // Before Init there is no collection to look in, so all three calls fail, although their output
  // pointers are valid.
  EXPECT_EQ(driver->GetRepCapCount("TestChannel", &count), E_UNEXPECTED);
  EXPECT_EQ(driver->GetRepCapName("TestChannel", "Channel", 1, &name), E_UNEXPECTED);
  EXPECT_EQ(driver->GetRepCapItem("TestChannel", SysAllocString(L"CH1"), IID_IUnknown, &item), E_UNEXPECTED);
  ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);
  EXPECT_EQ(driver->GetRepCapCount("TestChannel", nullptr), E_POINTER);
  EXPECT_EQ(driver->GetRepCapName("TestChannel", "Channel", 1, nullptr), E_POINTER);
  EXPECT_EQ(driver->GetRepCapItem("TestChannel", SysAllocString(L"CH1"), IID_IUnknown, nullptr), E_POINTER);
  // A class name with no collection gives the same code after Init as any name does before it.
  EXPECT_EQ(driver->GetRepCapCount("OtherClass", &count), E_UNEXPECTED);
  // These failures return a bare code and make no report, unlike a bad index or an unknown name.
  EXPECT_TRUE(driver->Reporter().Records().empty());
  ASSERT_EQ(driver->Close(), S_OK);
}

}  // namespace
