// One session used from several threads at once: every operation gets its own reply.
#include <atomic>
#include <thread>

#include "tests/unit/instrument/instrument_fixture.h"

namespace instrument_test {
namespace {

class ConcurrencyTest : public InstrumentTest {};

TEST_F(ConcurrencyTest, RepliesNeverCrossBetweenThreadsOfOneSession) {
  StartMainframe();
  InitializeOnCard();
  constexpr int kRounds = 150;
  std::atomic<int> mismatches{0};
  std::atomic<int> failures{0};
  // Each writer has a channel and a range of values to itself, 100 to 249 and 5000 to 5149, so a
  // reply that went to the wrong thread shows up as a mismatch.
  auto worker = [&](const std::string& name, double base) {
    LibRTDSimulatorChannel& ch = Channel(name);
    for (int i = 0; i < kRounds; ++i) {
      try {
        const double value = base + i;
        ch.put_Output(value);
        double back = 0.0;
        ch.get_Output(&back);
        if (back != value) ++mismatches;
      } catch (const QORBException&) {
        ++failures;
      }
    }
  };
  auto modeWorker = [&] {
    for (int i = 0; i < kRounds; ++i) {
      // The try block sits inside the loop so that one failed round is counted and the rest still
      // run; an exception leaving a thread's function would end the whole program.
      try {
        std::int32_t mode = 0;
        root->get_Mode(&mode);
        // No thread writes the mode, so a value other than 1000 must belong to another operation.
        if (mode != 1000) ++mismatches;
      } catch (const QORBException&) {
        ++failures;
      }
    }
  };
  std::thread first(worker, "CH1", 100.0);
  std::thread second(worker, "CH2", 5000.0);
  std::thread third(modeWorker);
  first.join();
  second.join();
  third.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace instrument_test
