// card_emulator: serves an emulated mainframe with an RTD simulator card in
// the given slots until interrupted, or until the optional run time is over.
//
//   card_emulator [--address A] [--port P] [--slot N]... [--run-seconds S]
//
// Defaults: 127.0.0.1, port 7117, one card in slot 1, no run-time limit.
// Prints one line "listening on A:P" once it accepts connections.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/emulator/card_emulator.h"
#include "tests/emulator/rtd_card_model.h"

namespace {

std::atomic<bool> g_stop{false};

extern "C" void OnSignal(int) { g_stop = true; }

struct Options {
  std::string address = "127.0.0.1";
  long port = emu::kMainframePort;
  std::vector<long> slots;
  long runSeconds = 0;  // 0: until interrupted
};

bool ParseNumber(const char* text, long low, long high, long& out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < low || v > high) return false;
  out = v;
  return true;
}

int Usage(const char* why) {
  std::fprintf(stderr,
               "card_emulator: %s\n"
               "usage: card_emulator [--address A] [--port P] [--slot N]... [--run-seconds S]\n",
               why);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 >= argc) return Usage(("missing value after " + arg).c_str());
    const char* value = argv[++i];
    long n = 0;
    if (arg == "--address") {
      o.address = value;
    } else if (arg == "--port" && ParseNumber(value, 0, 65535, n)) {
      o.port = n;
    } else if (arg == "--slot" && ParseNumber(value, 1, 255, n)) {
      o.slots.push_back(n);
    } else if (arg == "--run-seconds" && ParseNumber(value, 1, 86400L * 365, n)) {
      o.runSeconds = n;
    } else {
      return Usage(("bad option or value: " + arg + " " + value).c_str());
    }
  }
  if (o.slots.empty()) o.slots.push_back(1);

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  try {
    emu::CardEmulator emulator(o.address, static_cast<std::uint16_t>(o.port));
    for (long slot : o.slots) {
      emulator.Insert(static_cast<std::uint8_t>(slot), std::make_shared<emu::RtdCardModel>());
    }
    std::printf("listening on %s:%u\n", emulator.Address().c_str(), unsigned(emulator.Port()));
    std::fflush(stdout);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(o.runSeconds);
    while (!g_stop && (o.runSeconds == 0 || std::chrono::steady_clock::now() < end)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      // Nothing reads the record of requests here; a long run must not pile it up.
      emulator.ClearRequests();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "card_emulator: %s\n", e.what());
    return 1;
  }
  return 0;
}
