// The node tree: how Initialize builds it, Close takes it down, and what a channel kept
// after Close still answers.
#include <new>
#include <thread>
#include <vector>

#include "framework/coercion_record_list.h"
#include "framework_fixture.h"

namespace {

using NodeTree = FrameworkTest;

TEST_F(NodeTree, InitializeMakesOneAttachedChannelPerPhysicalNameInOrder) {
  DriverHandle driver = MakeDriver();
  ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);

  ASSERT_EQ(driver->ChannelCount(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    TestChannel* channel = driver->Channel(i);
    EXPECT_EQ(channel->GetPhysicalName(), "CH" + std::to_string(i + 1));
    EXPECT_EQ(channel->GetIndex(), static_cast<std::int32_t>(i));
    EXPECT_EQ(channel->GetDriver(), driver.get());
    EXPECT_TRUE(channel->IsInitialized());
    EXPECT_EQ(channel->RefCount(), 1u);  // the class array's reference only
  }
  EXPECT_TRUE(driver->IsDriver());
  // The driver's own reference, plus each channel's on its driver and on its parent.
  EXPECT_EQ(driver->RefCount(), 1u + 8 + 8);
  // Each node joins before the nodes below it.
  EXPECT_EQ(ChannelCalls().front(), "OnInitialize CH1");
  EXPECT_EQ(ChannelCalls().size(), 8u);
  ASSERT_EQ(driver->Close(), S_OK);
}

TEST_F(NodeTree, CloseRunsOnCloseBelowFirstAndLeavesOnlyTheClientsReference) {
  DriverHandle driver = MakeDriver();
  ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);
  ChannelCalls().clear();
  driver->calls.clear();

  ASSERT_EQ(driver->Close(), S_OK);
  EXPECT_EQ(ChannelCalls().size(), 8u);
  EXPECT_EQ(ChannelCalls().back(), "OnClose CH8");
  EXPECT_EQ(driver->calls, (std::vector<std::string>{"CloseIO", "OnClose"}));
  EXPECT_EQ(driver->ChannelCount(), 0u);
  EXPECT_EQ(driver->GetChildren("TestChannel"), nullptr);
  EXPECT_FALSE(driver->IsDriver());
  EXPECT_EQ(driver->RefCount(), 1u);
  EXPECT_EQ(Live().channels.load(), 0);
}

TEST_F(NodeTree, CloseReleasesTheTreeWhateverTheHooksReportAndReturnsTheFirstFailure) {
  const struct {
    int channelCloseFailsAt;
    HRESULT driverOnClose;
    HRESULT expected;
    bool driverOnCloseRuns;
  } cases[] = {
      {2, S_OK, E_ABORT, false},
      {-1, E_ACCESSDENIED, E_ACCESSDENIED, true},
      {1, E_ACCESSDENIED, E_ABORT, false},
  };
  for (const auto& c : cases) {
    DriverHandle driver = MakeDriver();
    ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);
    driver->script.channelCloseFailsAt = c.channelCloseFailsAt;
    driver->script.driverOnClose = c.driverOnClose;
    driver->calls.clear();
    EXPECT_EQ(driver->Close(), c.expected);
    EXPECT_EQ(driver->calls.back() == "OnClose", c.driverOnCloseRuns);
    EXPECT_FALSE(driver->IsInitialized());
    EXPECT_EQ(driver->RefCount(), 1u);
    EXPECT_EQ(Live().channels.load(), 0);
  }
}

TEST_F(NodeTree, AChannelKeptAfterCloseIsDetachedAndReachesNothing) {
  DriverHandle driver = MakeDriver();
  ASSERT_EQ(Init(*driver, L"Simulate=true, RangeCheck=true"), S_OK);
  TestChannel* channel = driver->Channel(0);
  channel->AddRef();  // a client keeps it
  const std::string attachedName = channel->GetFullName();
  ASSERT_EQ(driver->Close(), S_OK);

  EXPECT_EQ(channel->GetDriver(), nullptr);
  EXPECT_EQ(channel->GetRoot(), nullptr);
  EXPECT_FALSE(channel->IsInitialized());
  EXPECT_FALSE(channel->GetRangeCheckFlag());
  EXPECT_FALSE(channel->GetSimulateFlag());
  EXPECT_EQ(channel->GetResourceDescriptor(), "");
  EXPECT_EQ(channel->VirtualToPhysicalName("CH1"), "");
  EXPECT_EQ(channel->GetTraceWriter(), nullptr);
  EXPECT_EQ(channel->GetCoercionRecords(), nullptr);
  EXPECT_EQ(channel->GetErrorReporter(), nullptr);
  EXPECT_EQ(channel->PollInstrumentError(), S_OK);
  static const CCallContext some(IID_IUnknown, "I", "M");
  const CCallContext* context = &some;
  EXPECT_EQ(channel->GetCallContext(&context), E_FAIL);
  EXPECT_EQ(context, nullptr);
  bool flag = true;
  EXPECT_FALSE(channel->GetInitialSettingBool("x", &flag));
  EXPECT_TRUE(flag);
  // The full name computed while attached stays the channel's name.
  EXPECT_EQ(channel->GetFullName(), attachedName);

  EXPECT_EQ(driver->RefCount(), 1u);  // the channel holds nothing on the driver
  EXPECT_EQ(channel->Release(), 0u);
}

TEST_F(NodeTree, ANewInitializeGivesNewChannelObjects) {
  DriverHandle driver = MakeDriver();
  ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);
  TestChannel* first = driver->Channel(0);
  first->AddRef();
  ASSERT_EQ(driver->Close(), S_OK);
  ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);
  EXPECT_NE(driver->Channel(0), first);
  EXPECT_FALSE(first->IsInitialized());
  EXPECT_TRUE(driver->Channel(0)->IsInitialized());
  first->Release();
  ASSERT_EQ(driver->Close(), S_OK);
}

TEST_F(NodeTree, FullNameShowsTheVirtualNameWhenOneIsMapped) {
  DriverHandle driver = MakeDriver();
  ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);
  EXPECT_EQ(driver->GetFullName(), "");
  EXPECT_EQ(driver->Channel(0)->GetFullName(), "TestChannel[CH1]");
  driver->MapVirtualName("Out2", "CH2");
  EXPECT_EQ(driver->Channel(1)->GetFullName(), "TestChannel[Out2]");
  // Kept once computed.
  driver->MapVirtualName("Renamed", "CH2");
  EXPECT_EQ(driver->Channel(1)->GetFullName(), "TestChannel[Out2]");
  ASSERT_EQ(driver->Close(), S_OK);
}

// Every way the tree building can fail leaves the driver as it was before Initialize:
// nothing attached, no channel alive, the session closed again.
TEST_F(NodeTree, AFailedTreeBuildReleasesEverythingMadeSoFar) {
  const struct {
    const char* name;
    HRESULT physicalNames;
    int factoryFailsAt;
    int channelInitializeFailsAt;
    HRESULT driverOnInitialize;
    HRESULT expected;
  } cases[] = {
      {"physical names", static_cast<HRESULT>(0x80047067), -1, -1, S_OK, static_cast<HRESULT>(0x80047067)},
      {"third instance cannot be made", S_OK, 2, -1, S_OK, E_OUTOFMEMORY},
      {"fifth channel's OnInitialize", S_OK, -1, 4, S_OK, E_FAIL},
      {"driver's OnInitialize", S_OK, -1, -1, E_ACCESSDENIED, E_ACCESSDENIED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DriverHandle driver = MakeDriver();
    driver->script.physicalNamesResult = c.physicalNames;
    driver->script.channelInitializeFailsAt = c.channelInitializeFailsAt;
    driver->script.driverOnInitialize = c.driverOnInitialize;
    FailChannelCreationAt(c.factoryFailsAt);
    EXPECT_EQ(Init(*driver, L"Simulate=true"), c.expected);
    FailChannelCreationAt(-1);
    EXPECT_FALSE(driver->IsInitialized());
    EXPECT_EQ(driver->calls.back(), "CloseIO");
    EXPECT_EQ(driver->GetChildren("TestChannel"), nullptr);
    EXPECT_FALSE(driver->IsDriver());
    EXPECT_EQ(driver->RefCount(), 1u);
    EXPECT_EQ(Live().channels.load(), 0);
  }
}

TEST_F(NodeTree, MemoryRunningOutWhileTheTreeIsBuiltLeavesNothingOpen) {
  DriverHandle driver = MakeDriver();
  ThrowAtChannelCreation(5);
  EXPECT_THROW(Init(*driver, L"Simulate=true"), std::bad_alloc);
  FailChannelCreationAt(-1);
  EXPECT_FALSE(driver->IsInitialized());
  EXPECT_EQ(driver->calls.back(), "CloseIO");
  EXPECT_EQ(driver->GetChildren("TestChannel"), nullptr);
  EXPECT_EQ(driver->RefCount(), 1u);
  EXPECT_EQ(Live().channels.load(), 0);
}

TEST_F(NodeTree, AReplacedChildEntryReleasesTheInstancesItReplaces) {
  DriverHandle driver = MakeDriver();
  ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);
  TestChannel* old = driver->Channel(0);
  old->AddRef();
  driver->script.physicalNames = {"A", "B"};
  ASSERT_EQ(driver->CreateRepCapInstances(TestChannel::kDescriptor), S_OK);
  EXPECT_EQ(driver->ChannelCount(), 2u);
  EXPECT_FALSE(old->IsInitialized());
  EXPECT_EQ(Live().channels.load(), 3);  // the two new ones and the one the test holds
  EXPECT_EQ(driver->RefCount(), 1u + 2 + 2);
  old->Release();
  ASSERT_EQ(driver->Close(), S_OK);
}

TEST_F(NodeTree, NoPhysicalNamesGiveAnEmptyEntry) {
  DriverHandle driver = MakeDriver();
  driver->script.physicalNames.clear();
  ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);
  ASSERT_NE(driver->GetChildren("TestChannel"), nullptr);
  EXPECT_EQ(driver->ChannelCount(), 0u);
  ASSERT_EQ(driver->Close(), S_OK);
}

TEST_F(NodeTree, LinksMoveReferencesOnlyWhenTheyChange) {
  DriverHandle driver = MakeDriver();
  TestChannel* channel = static_cast<TestChannel*>(TestChannel::Create());
  channel->AddRef();
  channel->SetDriver(driver.get());
  channel->SetDriver(driver.get());
  channel->SetParent(driver.get());
  channel->SetParent(driver.get());
  EXPECT_EQ(driver->RefCount(), 3u);
  EXPECT_FALSE(channel->IsDriver());
  // The final release of a channel drops both links.
  channel->Release();
  EXPECT_EQ(driver->RefCount(), 1u);
  // The root links to itself without a reference.
  driver->SetDriver(driver.get());
  EXPECT_TRUE(driver->IsDriver());
  EXPECT_EQ(driver->RefCount(), 1u);
  driver->SetDriver(nullptr);
}

class CountingEntry : public ICacheEntry {
 public:
  explicit CountingEntry(int* count) : count_(count) {}
  void Invalidate() override { ++*count_; }

 private:
  int* count_;
};

TEST_F(NodeTree, InvalidationAndResetReachEveryNodeOfTheTree) {
  DriverHandle driver = MakeDriver();
  ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);
  int driverEntries = 0;
  int channelEntries = 0;
  driver->SetCacheEntry("a", std::make_unique<CountingEntry>(&driverEntries));
  driver->Channel(7)->SetCacheEntry("b", std::make_unique<CountingEntry>(&channelEntries));

  EXPECT_EQ(driver->CDriver::InvalidateAllAttributes(), S_OK);
  EXPECT_EQ(driverEntries, 1);
  EXPECT_EQ(channelEntries, 1);
  // Reset of a simulated session asks nothing of the instrument and still invalidates.
  EXPECT_EQ(driver->CDriver::Reset(), S_OK);
  EXPECT_EQ(driverEntries, 2);
  EXPECT_EQ(channelEntries, 2);
  // put_Cache(false) forgets every cached value.
  EXPECT_EQ(driver->CDriver::put_Cache(VARIANT_FALSE), S_OK);
  EXPECT_EQ(channelEntries, 3);
  EXPECT_EQ(driver->CDriver::put_Cache(VARIANT_TRUE), S_OK);
  EXPECT_EQ(channelEntries, 3);

  // Close empties the driver's own entries.
  ASSERT_EQ(driver->Close(), S_OK);
  driver->InvalidateCachedValues();
  EXPECT_EQ(driverEntries, 3);
}

}  // namespace

// --- A session nobody outside can reach any more -------------------------------------------

// The channels hold the driver while a session is initialized; a client that lets go of
// it without Close must still bring it to its final release.
TEST_F(NodeTree, ReleasingAnInitializedDriverWithoutCloseTakesItsTreeDown) {
  DriverHandle driver = MakeDriver();
  ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);
  driver->AddRef();  // a second holder
  EXPECT_EQ(driver->Release(), 1u + 8 + 8);
  EXPECT_EQ(driver->ChannelCount(), 8u);  // still held from outside: the tree stays
  driver.reset();
  EXPECT_EQ(Live().drivers.load(), 0);
  EXPECT_EQ(Live().channels.load(), 0);
}

// A client that kept channels keeps working channels until it lets the last one go.
TEST_F(NodeTree, ChannelsKeptByAClientKeepTheSessionUntilTheLastGoes) {
  for (const bool firstKeptGoesFirst : {true, false}) {
    DriverHandle driver = MakeDriver();
    ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);
    TestChannel* first = driver->Channel(1);
    TestChannel* second = driver->Channel(6);
    first->AddRef();
    second->AddRef();
    TestDriver* raw = driver.get();
    driver.reset();
    EXPECT_EQ(Live().drivers.load(), 1);
    EXPECT_EQ(raw->ChannelCount(), 8u);
    EXPECT_TRUE(first->IsInitialized());
    EXPECT_EQ(first->GetDriver(), raw);
    (firstKeptGoesFirst ? first : second)->Release();
    EXPECT_EQ(Live().drivers.load(), 1);
    EXPECT_TRUE((firstKeptGoesFirst ? second : first)->IsInitialized());
    (firstKeptGoesFirst ? second : first)->Release();
    EXPECT_EQ(Live().drivers.load(), 0);
    EXPECT_EQ(Live().channels.load(), 0);
  }
}

// The last outside references go on many threads at once: exactly one of them takes the
// tree down, and nothing is left.
TEST_F(NodeTree, LastReleasesOnManyThreadsLeaveNothing) {
  for (int round = 0; round < 20; ++round) {
    TestDriver* driver = MakeDriver().release();
    ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);
    std::vector<TestChannel*> channels;
    for (std::size_t i = 0; i < driver->ChannelCount(); ++i) {
      channels.push_back(driver->Channel(i));
      channels.back()->AddRef();
    }
    // Every thread waits for one start signal, so the releases meet.
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(go, nullptr);
    std::vector<std::thread> threads;
    auto releaseOnGo = [go](auto* object) {
      return [go, object] {
        WaitForSingleObject(go, INFINITE);
        object->Release();
      };
    };
    threads.emplace_back(releaseOnGo(driver));
    for (TestChannel* channel : channels) threads.emplace_back(releaseOnGo(channel));
    SetEvent(go);
    for (std::thread& thread : threads) thread.join();
    CloseHandle(go);
    ASSERT_EQ(Live().drivers.load(), 0) << "round " << round;
    ASSERT_EQ(Live().channels.load(), 0) << "round " << round;
  }
}
