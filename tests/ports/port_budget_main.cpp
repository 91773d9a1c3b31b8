// port_budget --path NAME [--seconds N]: a program that opens driver sessions faster than
// the local ports allow, and what it gets. Every session binds its connection to a free
// local port of the dynamic range, which stays in TIME_WAIT for a minute after Close, so
// the range sustains (its ports) / 60 s sessions a second. This opens and closes sessions
// back to back for N seconds (default 125: two minutes of TIME_WAIT and a little), a
// refused attempt retried after 1 ms, and prints what happened in 10-second steps: when
// the first was refused and with what status and text, whether every refusal was alike,
// when sessions came back, how many a minute of TIME_WAIT let through, and what the
// process holds before and after. Exit status 1 when something was left behind.
//
// Runs only in a private network namespace with a narrow port range, where using up the
// ports takes none from the machine: tools/port-budget.sh starts it so, for every path.
// Paths: "layer" natively; "c" and "com" under Windows.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/emulator/card_emulator.h"
#include "tests/emulator/rtd_card_model.h"
#include "tests/ports/driver_paths.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kRetryPause(1);
constexpr std::chrono::milliseconds kSettle(500);  // the emulator ends its finished connections
constexpr int kStepSeconds = 10;
constexpr int kTimeWaitSeconds = 60;

struct Options {
  std::string path;
  int seconds = 125;
};

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--path") == 0) {
      options.path = argv[i + 1];
    } else if (std::strcmp(argv[i], "--seconds") == 0) {
      options.seconds = std::max(kStepSeconds, std::atoi(argv[i + 1]));
    } else {
      throw std::invalid_argument(std::string("unknown option ") + argv[i]);
    }
  }
  if (options.path.empty()) throw std::invalid_argument("no --path given");
  return options;
}

struct Step {
  long long opened = 0;
  long long refused = 0;
};

// Everything one run saw.
struct Record {
  std::vector<Step> steps;
  long long openedBeforeRefusal = 0;
  double firstRefusalSeconds = -1;
  double backSeconds = -1;                    // the first session after the first refusal
  std::map<std::string, long long> refusals;  // "status text" and how often
  long long openedInSecondMinute = 0;
};

std::string Describe(const ports::Outcome& outcome) {
  char status[16];
  std::snprintf(status, sizeof status, "0x%08X", static_cast<unsigned>(outcome.status));
  return std::string(status) + " \"" + outcome.text + "\"";
}

void Note(Record& record, const ports::Outcome& outcome, double seconds) {
  const std::size_t step = static_cast<std::size_t>(seconds) / kStepSeconds;
  if (record.steps.size() <= step) record.steps.resize(step + 1);
  if (outcome.opened) {
    ++record.steps[step].opened;
    if (record.firstRefusalSeconds < 0) ++record.openedBeforeRefusal;
    if (record.firstRefusalSeconds >= 0 && record.backSeconds < 0) record.backSeconds = seconds;
    if (seconds >= kTimeWaitSeconds && seconds < 2 * kTimeWaitSeconds) ++record.openedInSecondMinute;
    return;
  }
  ++record.steps[step].refused;
  ++record.refusals[Describe(outcome)];
  if (record.firstRefusalSeconds < 0) record.firstRefusalSeconds = seconds;
}

Record OpenFasterThanThePortsAllow(ports::SessionPath& path, const std::string& resource, int seconds) {
  Record record;
  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(seconds);
  for (auto now = start; now < end; now = Clock::now()) {
    const ports::Outcome outcome = path.OpenAndClose(resource);
    Note(record, outcome, std::chrono::duration<double>(Clock::now() - start).count());
    if (!outcome.opened) std::this_thread::sleep_for(kRetryPause);
  }
  return record;
}

void Print(const Record& record, int ports, int seconds) {
  std::printf("  %-12s %10s %10s\n", "seconds", "opened", "refused");
  for (std::size_t i = 0; i < record.steps.size(); ++i) {
    std::printf("  %4zu - %-5zu %10lld %10lld\n", i * kStepSeconds, (i + 1) * kStepSeconds, record.steps[i].opened,
                record.steps[i].refused);
  }
  if (record.firstRefusalSeconds < 0) {
    std::printf("  no attempt was refused: the sessions were slower than the ports allow\n");
    return;
  }
  std::printf("  first refusal after %lld sessions, at %.2f s (%.0f sessions/s until then)\n",
              record.openedBeforeRefusal, record.firstRefusalSeconds,
              record.openedBeforeRefusal / std::max(record.firstRefusalSeconds, 1e-3));
  for (const auto& refusal : record.refusals) {
    std::printf("  refused %lld times with %s\n", refusal.second, refusal.first.c_str());
  }
  if (record.backSeconds >= 0) {
    std::printf("  sessions again from %.1f s (a port leaves TIME_WAIT %d s after its connection closed)\n",
                record.backSeconds, kTimeWaitSeconds);
  }
  if (seconds >= 2 * kTimeWaitSeconds) {
    std::printf("  sustained: %lld sessions from %d s to %d s = %.2f/s (ports / %d s = %.2f/s)\n",
                record.openedInSecondMinute, kTimeWaitSeconds, 2 * kTimeWaitSeconds,
                record.openedInSecondMinute / static_cast<double>(kTimeWaitSeconds), kTimeWaitSeconds,
                ports / static_cast<double>(kTimeWaitSeconds));
  }
}

int Run(const Options& options) {
  const ports::PortRange range = ports::PrivateNamespacePorts();
  if (range.Size() == 0) {
    std::fprintf(stderr, "port_budget: runs only in a private network namespace: tools/port-budget.sh\n");
    return 2;
  }
  ports::DriverPaths paths;
  ports::SessionPath* path = paths.Named(options.path);
  if (path == nullptr) throw std::invalid_argument("no path '" + options.path + "' on this platform");
  const auto mainframe = emu::CardEmulator::OnRandomLoopback();
  mainframe->Insert(1, std::make_shared<emu::RtdCardModel>());
  const std::string resource = "TCPIP0::" + mainframe->Address() + "::INSTR";

  // One session first: what is made once per process is not counted as held by the run.
  if (!path->OpenAndClose(resource).opened) throw std::runtime_error("no session even before the ports ran out");
  std::this_thread::sleep_for(kSettle);
  const ports::HandleCensus before = ports::CountHandles();
  std::printf("path %s, local ports %d-%d (%d), %d s of sessions back to back\n", options.path.c_str(), range.low,
              range.high, range.Size(), options.seconds);
  std::fflush(stdout);
  const Record record = OpenFasterThanThePortsAllow(*path, resource, options.seconds);
  std::this_thread::sleep_for(kSettle);
  const ports::HandleCensus after = ports::CountHandles();
  const std::int64_t connections = ports::OpenConnectionsTo(mainframe->Address(), emu::kMainframePort);
  const bool outlived = paths.ObjectsOutlivedSessions();
  Print(record, range.Size(), options.seconds);
  const std::int64_t grown = ports::OwnGrowth(before, after);
  std::printf("  held: %lld handles before the run, %lld after it (%s); %lld more of kinds not the platform's own\n",
              static_cast<long long>(ports::Total(before)), static_cast<long long>(ports::Total(after)),
              ports::Changes(before, after).empty() ? "no kind changed" : ports::Changes(before, after).c_str() + 1,
              static_cast<long long>(grown));
  std::printf("  %lld connections to the card still open; %s\n", static_cast<long long>(connections),
              outlived ? "a driver object outlived its session" : "no driver object left");
  const bool leaked = grown != 0 || connections != 0 || outlived;
  std::printf("  %s\n", leaked ? "LEFT BEHIND: see above" : "nothing left behind");
  return leaked ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(Parse(argc, argv));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "port_budget: %s\n", failure.what());
  }
  return 2;
}
