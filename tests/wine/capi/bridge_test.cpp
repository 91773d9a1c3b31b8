// Sessions: init, close and the driver lookup, with the failures of each, COM on the
// calling threads in every apartment, and many threads opening sessions at once.
#include "tests/wine/capi/capi_fixture.h"

#include <objbase.h>

#include <atomic>
#include <set>
#include <thread>

#include "capi/thread_local_value.h"

namespace capi_test {
namespace {

// Status for a handle that names no open session: closed, VI_NULL or made up.
constexpr ViStatus kInvalidSession = S(0xBFFA1190);

using Bridge = FakeDriverTest;

TEST_F(Bridge, NullSessionPointerIsRefusedWithoutText) {
  // A known code in the thread's record, still there at the end, proves that the refusal wrote no
  // error of its own.
  MarkError(VI_NULL);
  EXPECT_EQ(QORBRTDSimulator_init(const_cast<char*>("res"), VI_FALSE, VI_FALSE, nullptr), S(0xBFFA0058));
  EXPECT_EQ(QORBRTDSimulator_InitWithOptions(const_cast<char*>("res"), VI_FALSE, VI_FALSE, "", nullptr),
            S(0xBFFA0058));
  EXPECT_EQ(ErrorOf(VI_NULL).code, S(0xBFFA7777));
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(World().InitializeCount(), 0);
}

TEST_F(Bridge, InitPassesItsArgumentsAndAnyNonzeroFlagIsTrue) {
  ViSession vi = VI_NULL;
  // 0x0100 has a zero low byte, so a conversion that cut the flag to eight bits would pass false;
  // the expected -1 is COM's VARIANT_TRUE.
  ASSERT_EQ(QORBRTDSimulator_InitWithOptions(const_cast<char*>("TCPIP0::host::INSTR"), 0x0100, 0x0100,
                                             "Simulate=True", &vi), VI_SUCCESS);
  sessions_.push_back(vi);
  ASSERT_EQ(QORBRTDSimulator_init(nullptr, 0, 0, &vi), VI_SUCCESS);
  sessions_.push_back(vi);
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "Driver.Initialize(TCPIP0::host::INSTR,-1,-1,Simulate=True)",
                         "Driver.Initialize(<null>,0,0,)"}));
}

TEST_F(Bridge, FailingInitializeLeavesNothingAndRecordsOnNull) {
  World().Fail("Driver.Initialize", S(0x80047060), L"fake: resource unknown");
  ViSession vi = 12345;
  // The low word 0x7060 of the HRESULT becomes 0x0060 in the status; the text goes to the thread's
  // record, as no session exists to hold it.
  EXPECT_EQ(QORBRTDSimulator_InitWithOptions(const_cast<char*>("x"), VI_FALSE, VI_FALSE, "", &vi), S(0xBFFA0060));
  EXPECT_EQ(vi, VI_NULL);
  ErrorRecord error = ErrorOf(VI_NULL);
  EXPECT_EQ(error.code, S(0xBFFA0060));
  EXPECT_EQ(error.text, "fake: resource unknown");
  EXPECT_EQ(World().LiveDrivers(), 0);
}

TEST_F(Bridge, WarningAtInitGivesABoundSessionWithTheWarning) {
  World().Fail("Driver.Initialize", S(0x00047065), L"fake: no id query");
  ViSession vi = VI_NULL;
  ASSERT_EQ(QORBRTDSimulator_InitWithOptions(const_cast<char*>("x"), VI_TRUE, VI_FALSE, "", &vi), S(0x3FFA0065));
  // 0x00047065 becomes 0x3FFA0065, a positive status. The session is real then, so a caller that
  // took it for a failure would leak it.
  ASSERT_NE(vi, VI_NULL);
  sessions_.push_back(vi);
  ErrorRecord error = ErrorOf(vi);
  EXPECT_EQ(error.code, S(0x3FFA0065));
  EXPECT_EQ(error.text, "fake: no id query");
  EXPECT_EQ(QORBRTDSimulator_Abort(vi), VI_SUCCESS);
}

TEST_F(Bridge, DriverObjectThatCannotBeMadeGivesErrorWithoutText) {
  // The reset has to come first: assignment alone would build the new registration while the old
  // one still existed.
  registration_.reset();  // one class object at a time
  registration_ = std::make_unique<fake::FakeDriverRegistration>(true);
  ASSERT_EQ(registration_->Result(), S_OK);
  MarkError(VI_NULL);
  ViSession vi = 99;
  EXPECT_EQ(QORBRTDSimulator_init(const_cast<char*>("x"), VI_FALSE, VI_FALSE, &vi), VI_ERROR);
  EXPECT_EQ(vi, VI_NULL);
  EXPECT_EQ(ErrorOf(VI_NULL).code, S(0xBFFA7777));
}

TEST_F(Bridge, FailingCloseStillDisposesOfTheSession) {
  ViSession vi = Open();
  World().Fail("Driver.Close", S(0x80047000), L"fake: close failed");
  EXPECT_EQ(Close(vi), S(0xBFFA0000));
  EXPECT_EQ(World().LiveDrivers(), 0);
  ViAddr data = nullptr;
  EXPECT_EQ(IviSession_GetDataPtr(vi, &data), kInvalidSession);
  EXPECT_EQ(QORBRTDSimulator_Abort(vi), kInvalidSession);
}

TEST_F(Bridge, SecondCloseReturnsTheLookupStatus) {
  ViSession vi = Open();
  EXPECT_EQ(Close(vi), VI_SUCCESS);
  // The handle has left sessions_, so the helper just passes it on; the lookup refuses it before
  // the driver is reached, hence one Driver.Close below.
  EXPECT_EQ(Close(vi), kInvalidSession);
  EXPECT_EQ(Calls(), std::vector<std::string>{"Driver.Close()"});
}

TEST_F(Bridge, CallsOnHandlesThatAreNoSessions) {
  MarkError(VI_NULL);
  EXPECT_EQ(QORBRTDSimulator_Abort(VI_NULL), kInvalidSession);
  EXPECT_EQ(QORBRTDSimulator_close(VI_NULL), kInvalidSession);
  EXPECT_EQ(QORBRTDSimulator_Abort(0x7FFF1234), kInvalidSession);
  EXPECT_EQ(ErrorOf(VI_NULL).code, S(0xBFFA7777)) << "the bridge records nothing for them";
}

TEST_F(Bridge, SessionsOfOneThreadAreIndependent) {
  ViSession a = Open();
  ViSession b = Open();
  EXPECT_NE(a, b);
  EXPECT_EQ(World().LiveDrivers(), 2);
  EXPECT_EQ(Close(a), VI_SUCCESS);
  EXPECT_EQ(World().LiveDrivers(), 1);
  EXPECT_EQ(QORBRTDSimulator_Abort(b), VI_SUCCESS);
}

// What CoInitializeEx says on a thread whose apartment its owner has left: S_OK when
// nobody else started COM there.
HRESULT ProbeFreshApartment() {
  // Asking for a single-threaded apartment tells three states apart: S_OK on a thread without COM,
  // S_FALSE where such an apartment is still open, and RPC_E_CHANGED_MODE where the thread is
  // still in the multithreaded one.
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // S_FALSE counts as success too and also has to be balanced; a failed call must not be.
  if (SUCCEEDED(hr)) CoUninitialize();
  return hr;
}

// A few calls of every kind: lookup, attribute, init and close.
void UseOneSession(std::vector<ViStatus>* statuses) {
  ViSession vi = VI_NULL;
  statuses->push_back(QORBRTDSimulator_init(const_cast<char*>("x"), VI_FALSE, VI_FALSE, &vi));
  statuses->push_back(QORBRTDSimulator_ConfigureTemperature(vi, "CH1", 1000, 1000));
  ViBoolean cache = VI_FALSE;
  statuses->push_back(QORBRTDSimulator_GetAttributeViBoolean(vi, "", IVI_ATTR_CACHE, &cache));
  statuses->push_back(QORBRTDSimulator_close(vi));
}

TEST_F(Bridge, SingleThreadedApartmentOfTheCallerIsUsedAsItIs) {
  // Only the thread's own class object, so that the driver object lives in its
  // apartment and nothing is marshaled, whatever type libraries are registered.
  registration_.reset();
  std::vector<ViStatus> statuses;
  // Stays E_FAIL if the thread returns early, so a failed CoInitializeEx cannot pass for a
  // balanced one.
  HRESULT afterwards = E_FAIL;
  std::thread([&] {
    if (CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED) != S_OK) return;
    {
      // The inner block ends the registration before CoUninitialize closes the apartment it
      // belongs to.
      fake::FakeDriverRegistration registration;  // class objects are per apartment
      UseOneSession(&statuses);
    }
    CoUninitialize();
    // Probed after the thread's own CoUninitialize: one start left over by the library would give
    // S_FALSE here instead of S_OK.
    afterwards = ProbeFreshApartment();
  }).join();
  EXPECT_EQ(statuses, std::vector<ViStatus>(4, VI_SUCCESS));
  EXPECT_EQ(afterwards, S_OK) << "the library must not have started COM on the thread";
}

TEST_F(Bridge, MultithreadedApartmentOfTheCallerIsBalanced) {
  std::vector<ViStatus> statuses;
  HRESULT afterwards = E_FAIL;
  std::thread([&] {
    if (CoInitializeEx(nullptr, COINIT_MULTITHREADED) != S_OK) return;
    UseOneSession(&statuses);
    UseOneSession(&statuses);
    CoUninitialize();
    afterwards = ProbeFreshApartment();
  }).join();
  EXPECT_EQ(statuses, std::vector<ViStatus>(8, VI_SUCCESS));
  EXPECT_EQ(afterwards, S_OK) << "every CoInitializeEx of the library must have been balanced";
}

TEST_F(Bridge, ThreadWithoutComGetsTheMultithreadedApartmentForGood) {
  std::vector<ViStatus> statuses;
  HRESULT afterwards = E_FAIL;
  std::thread([&] {
    UseOneSession(&statuses);
    // The session is closed by now, yet the request for a single-threaded apartment is refused,
    // since the thread is still in the multithreaded one.
    afterwards = ProbeFreshApartment();
  }).join();
  EXPECT_EQ(statuses, std::vector<ViStatus>(4, VI_SUCCESS));
  EXPECT_EQ(afterwards, RPC_E_CHANGED_MODE) << "the library starts COM once and never stops it";
}

TEST_F(Bridge, ManyThreadsOpenAndCloseAtOnce) {
  constexpr int kThreads = 8;
  constexpr int kSessionsEach = 12;
  // Sized before the threads start, so each thread appends to its own inner vector and no lock is
  // needed.
  std::vector<std::vector<ViSession>> handles(kThreads);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kSessionsEach; ++i) {
        ViSession vi = VI_NULL;
        if (QORBRTDSimulator_init(const_cast<char*>("x"), VI_FALSE, VI_FALSE, &vi) != VI_SUCCESS) ++failures;
        if (QORBRTDSimulator_Abort(vi) != VI_SUCCESS) ++failures;
        handles[t].push_back(vi);
      }
      // A thread holds its twelve sessions open together before closing the first. It calls the
      // bridge directly, since the fixture's Close would change sessions_ from several threads.
      for (ViSession vi : handles[t]) {
        if (QORBRTDSimulator_close(vi) != VI_SUCCESS) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  std::set<ViSession> distinct;
  for (const auto& list : handles) distinct.insert(list.begin(), list.end());
  // 8 times 12 gives 96 handles. A set drops duplicates, so one number given out twice, even after
  // its first session was closed, would leave 95.
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kSessionsEach));
  EXPECT_EQ(World().LiveDrivers(), 0);
  ViAddr data = nullptr;
  for (ViSession vi : distinct) EXPECT_EQ(IviSession_GetDataPtr(vi, &data), kInvalidSession);
}

// The per-thread value behind the library's COM flag: freed when its thread ends, and
// for the threads still running when the slot goes.
struct Counted {
  static std::atomic<int> live;
  Counted() { ++live; }
  ~Counted() { --live; }
};
std::atomic<int> Counted::live{0};

TEST(ThreadLocalValue, FreedAtThreadEndAndWithTheSlot) {
  auto values = std::make_unique<CThreadLocal<Counted>>();
  for (int i = 0; i < 4; ++i) {
    std::thread([&] { EXPECT_EQ(values->Get(), values->Get()); }).join();
  }
  EXPECT_EQ(Counted::live, 0);
  // release keeps the thread alive until the slot is gone, and made tells the main thread that the
  // value exists. Without them the thread's end could free the value and hide a slot that frees
  // nothing.
  std::atomic<bool> release{false};
  std::atomic<bool> made{false};
  std::thread running([&] {
    values->Get();
    made = true;
    while (!release) Sleep(1);
  });
  while (!made) Sleep(1);
  values->Get();
  EXPECT_EQ(Counted::live, 2);
  values.reset();
  EXPECT_EQ(Counted::live, 0);
  release = true;
  running.join();
}

}  // namespace
}  // namespace capi_test
