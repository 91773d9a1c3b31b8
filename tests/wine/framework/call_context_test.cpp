// Call contexts: each thread that runs methods of a session sees its own innermost
// method, and leaving a method removes only the calling thread's entry.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "framework_fixture.h"

namespace {

using CallContexts = FrameworkTest;

const CCallContext& Context(int which) {
  static const CCallContext first(IID_IUnknown, "IQORBRTDSimulatorChannels", "get_Name");
  static const CCallContext second(IID_IUnknown, "IQORBRTDSimulatorChannel", "get_Output");
  static const CCallContext third(IID_IUnknown, "IIviDriverUtility", "Reset");
  return which == 0 ? first : which == 1 ? second : third;
}

const CCallContext* Current(CNode& node) {
  const CCallContext* context = nullptr;
  node.GetCallContext(&context);
  return context;
}

TEST_F(CallContexts, NoMethodInProgressGivesNoContext) {
  DriverHandle driver = MakeDriver();
  const CCallContext* context = &Context(0);
  EXPECT_EQ(driver->GetCallContext(&context), E_FAIL);
  EXPECT_EQ(context, nullptr);
  // A report made then carries no method.
  EXPECT_EQ(driver->Reporter().ReportNullPointer_CurrentMethod("p", ""), static_cast<HRESULT>(0x80047058));
  EXPECT_TRUE(Reported(driver->Reporter().Last(), 0x16, {"", "p"}));
}

TEST_F(CallContexts, NestedMethodsOnOneThreadStack) {
  DriverHandle driver = MakeDriver();
  ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);
  driver->PushCallContext(&Context(0));
  driver->PushCallContext(&Context(2));
  EXPECT_EQ(Current(*driver), &Context(2));
  EXPECT_EQ(Current(*driver->Channel(0)), &Context(2));  // a channel asks its driver
  driver->PopCallContext();
  EXPECT_EQ(Current(*driver), &Context(0));
  driver->PopCallContext();
  EXPECT_EQ(Current(*driver), nullptr);
  driver->PopCallContext();  // nothing left: nothing happens
  ASSERT_EQ(driver->Close(), S_OK);
}

// Two threads inside methods of one session at once: each sees its own method, a report
// on one names that thread's method, and one leaving does not take the other's entry.
TEST_F(CallContexts, ThreadsInOneSessionKeepTheirContextsApart) {
  DriverHandle driver = MakeDriver();
  ASSERT_EQ(Init(*driver, L"Simulate=true"), S_OK);
  std::mutex mutex;
  std::condition_variable changed;
  int step = 0;
  auto waitFor = [&](int wanted) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return step >= wanted; });
  };
  auto advance = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    ++step;
    changed.notify_all();
  };

  const CCallContext* seenByA = nullptr;
  const CCallContext* seenByAAfterBLeft = nullptr;
  std::thread a([&] {
    driver->PushCallContext(&Context(0));
    advance();  // 1: A is inside get_Name
    waitFor(2);
    seenByA = Current(*driver);
    BSTR name = nullptr;
    driver->GetRepCapName("TestChannel", "Channel", 0, &name);  // reports with A's method
    advance();  // 3
    waitFor(4);
    seenByAAfterBLeft = Current(*driver);
    driver->PopCallContext();
  });
  const CCallContext* seenByB = nullptr;
  std::thread b([&] {
    waitFor(1);
    driver->Channel(3)->GetRoot()->PushCallContext(&Context(1));
    advance();  // 2: B is inside get_Output
    waitFor(3);
    seenByB = Current(*driver->Channel(3));
    driver->PopCallContext();
    advance();  // 4: B left
  });
  a.join();
  b.join();

  EXPECT_EQ(seenByA, &Context(0));
  EXPECT_EQ(seenByB, &Context(1));
  EXPECT_EQ(seenByAAfterBLeft, &Context(0));
  EXPECT_TRUE(Reported(driver->Reporter().Last(), 0x08, {"0", "get_Name", "Index"}));
  EXPECT_EQ(Current(*driver), nullptr);
  ASSERT_EQ(driver->Close(), S_OK);
}

}  // namespace
