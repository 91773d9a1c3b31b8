// One session used from several threads at once: the driver object and channel objects
// (each with its own lock) called together against the card emulator, every reply
// matched to its own request.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/emulator/card_emulator.h"
#include "tests/emulator/rtd_card_model.h"
#include "tests/wine/com_bodies/driver_session.h"

namespace com_bodies {
namespace {

constexpr int kCardSlot = 3;
constexpr int kRounds = 60;

// Runs on its own thread in the multithreaded apartment; counts every mismatch.
template <class Work>
std::thread Worker(Work work) {
  return std::thread([work] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    work();
    CoUninitialize();
  });
}

using OneSessionManyThreads = DriverTest;

TEST_F(OneSessionManyThreads, EveryCallGetsItsOwnAnswer) {
  ComApartment apartment;
  auto mainframe = emu::CardEmulator::OnRandomLoopback();
  auto card = std::make_shared<emu::RtdCardModel>();
  mainframe->Insert(kCardSlot, card);
  DriverInterfaces d = NewDriver();
  ASSERT_TRUE(d.driver);
  ASSERT_EQ(S_OK, InitializeOn(d.driver.Get(), mainframe->Address(), kCardSlot));
  std::vector<ChannelInterfaces> channels;
  for (int n = 1; n <= 4; ++n) {
    channels.push_back(Channel(d.driver.Get(), (L"CH" + std::to_wstring(n)).c_str()));
    ASSERT_TRUE(channels.back().channel);
  }

  std::atomic<int> failures{0};
  std::atomic<int> calls{0};
  auto expect = [&](bool ok) {
    ++calls;
    if (!ok) ++failures;
  };
  std::vector<std::thread> threads;
  // Two threads per channel object, each with values of its own on a different setting,
  // so that an answer given to the wrong call shows as a wrong value.
  for (int n = 0; n < 4; ++n) {
    IQORBRTDSimulatorChannel* channel = channels[n].channel.Get();
    IQORBRTDSimulatorChannelRamp* ramp = channels[n].ramp.Get();
    threads.push_back(Worker([=, &expect] {
      for (int i = 0; i < kRounds; ++i) {
        const double value = 1000.0 * (n + 1) + i;
        double back = 0;
        expect(channel->put_Output(value) == S_OK);
        expect(channel->get_Output(&back) == S_OK && back == value);
      }
    }));
    threads.push_back(Worker([=, &expect] {
      for (int i = 0; i < kRounds; ++i) {
        const double value = 20000.0 + 1000.0 * n + i;
        double back = 0;
        expect(ramp->put_EndResistance(value) == S_OK);
        expect(ramp->get_EndResistance(&back) == S_OK && back == value);
      }
    }));
  }
  // The driver object at the same time: card-wide settings and the collection.
  IQORBRTDSimulator* driver = d.driver.Get();
  IQORBRTDSimulatorChannels* collection = d.channels.Get();
  threads.push_back(Worker([=, &expect] {
    for (int i = 0; i < kRounds; ++i) {
      LONG back = -1;
      expect(driver->put_Delay(i) == S_OK);
      expect(driver->get_Delay(&back) == S_OK && back == i);
      LONG count = 0;
      expect(collection->get_Count(&count) == S_OK && count == 8);
    }
  }));
  for (auto& t : threads) t.join();

  EXPECT_EQ(0, failures.load()) << "of " << calls.load() << " calls";
  EXPECT_EQ(0, mainframe->ProtocolErrors());
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EQ(1000.0 * n + kRounds - 1, card->Channel(n).output);
    EXPECT_EQ(20000.0 + 1000.0 * (n - 1) + kRounds - 1, card->Channel(n).endResistance);
  }
  EXPECT_EQ(kRounds - 1, card->State().delay);
  EXPECT_EQ(S_OK, d.driver->Close());
}

}  // namespace
}  // namespace com_bodies
