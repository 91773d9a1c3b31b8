// Exchanges per second of one-item requests and replies against the card
// emulator on loopback: through StackSendRequest / StackReceiveReply, and
// through a bare blocking socket client that sends the same bytes, in one
// run. Prints both rates and their ratio (driver / raw). Bounded in count
// and time; every round opens one connection per path.
// Usage: transport_bench [--connections] [exchanges]   (default 5000; --connections
// prints the connections it would open)
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "access/stack.h"
#include "bench/bench_ports.h"
#include "tests/emulator/card_emulator.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint8_t kSlot = 3;
constexpr int kDefaultExchanges = 5000;
constexpr auto kTimeLimit = std::chrono::seconds(2);  // per path and round
constexpr int kRounds = 5;
// Each path is warmed once, then measured once per round, on a connection of its own.
constexpr long long kConnections = 2 * (1 + kRounds);

struct Rate {
  int exchanges = 0;
  double seconds = 0;
  bool ok = true;
  double PerSecond() const { return seconds > 0 ? exchanges / seconds : 0; }
};

Rate DriverPath(const emu::CardEmulator& emulator, int count) {
  Rate rate;
  StackResourceList requested, opened, failed;
  const std::string name = emulator.Address() + " " + std::to_string(emulator.Port()) + " " + std::to_string(kSlot);
  bench::CountConnection();
  StackNewResource(&requested, name.c_str());
  StackSession* session = nullptr;
  if (StackOpenSession(&session, StackFlagKeepReading, &requested, &opened, &failed) != 0 ||
      StackFirstResource(&failed) != nullptr) {
    rate.ok = false;
  }
  StackFreeResourceList(&opened);
  StackFreeResourceList(&failed);
  if (!rate.ok) return rate;
  const StackTimeout timeout{2, 0};
  StackSetTimeout(session, &timeout);
  const auto start = Clock::now();
  const std::int32_t value = 1;
  for (int i = 0; i < count && Clock::now() - start < kTimeLimit; ++i) {
    std::int32_t index = 0, status = -1;
    if (StackSendRequest(session, 0, OpErrorQuery, "%1", &value) != 1 ||
        StackReceiveReply(session, &index, StackReplyCode(OpErrorQuery), "%4", &status) != 1) {
      rate.ok = false;
      break;
    }
    ++rate.exchanges;
  }
  rate.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  StackFreeSession(session);
  return rate;
}

// --- a bare client: blocking socket, frames built by hand --------------------------
#ifdef _WIN32
using RawSocket = SOCKET;
void CloseRaw(RawSocket s) { closesocket(s); }
#else
using RawSocket = int;
void CloseRaw(RawSocket s) { close(s); }
#endif

bool SendAll(RawSocket s, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const int n = static_cast<int>(send(s, reinterpret_cast<const char*>(bytes.data() + done),
                                        static_cast<int>(bytes.size() - done), 0));
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool RecvAll(RawSocket s, std::uint8_t* out, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const int got = static_cast<int>(recv(s, reinterpret_cast<char*>(out + done), static_cast<int>(n - done), 0));
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

// Reads one frame; returns its payload length (the payload goes to `payload`).
int ReadFrame(RawSocket s, std::uint8_t* payload) {
  std::uint8_t header[4];
  if (!RecvAll(s, header, 4) || header[0] != StackFrameMarker) return -1;
  const int length = (header[2] << 8) | header[3];
  return RecvAll(s, payload, static_cast<std::size_t>(length)) ? length : -1;
}

Rate RawPath(const emu::CardEmulator& emulator, int count) {
  Rate rate;
  bench::CountConnection();
  RawSocket s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(emulator.Port());
  inet_pton(AF_INET, emulator.Address().c_str(), &addr.sin_addr);
  const int one = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
#ifdef _WIN32
  DWORD limit = 2000;
#else
  timeval limit{2, 0};
#endif
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
  if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    CloseRaw(s);
    rate.ok = false;
    return rate;
  }
  const std::uint32_t code = static_cast<std::uint32_t>(OpErrorQuery);
  std::uint32_t framesSent = 0;
  std::uint8_t payload[StackMaxPayload];
  const auto start = Clock::now();
  for (int i = 0; i < count && Clock::now() - start < kTimeLimit; ++i) {
    const std::uint16_t tag = static_cast<std::uint16_t>(framesSent ^ StackTagMask);
    const std::vector<std::uint8_t> request = {
        StackFrameMarker, kSlot, 0, 8, static_cast<std::uint8_t>(tag >> 8), static_cast<std::uint8_t>(tag), 0, 1,
        static_cast<std::uint8_t>(code >> 24), static_cast<std::uint8_t>(code >> 16),
        static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code),
        StackFrameMarker, kSlot, 0, 1, 0xFF};
    framesSent += 2;
    const int preamble = SendAll(s, request) ? ReadFrame(s, payload) : -1;
    if (preamble != 8) {
      rate.ok = false;
      break;
    }
    if ((payload[3] & 1) != 0 && ReadFrame(s, payload) < 4) {
      rate.ok = false;
      break;
    }
    ++rate.exchanges;
  }
  rate.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  CloseRaw(s);
  return rate;
}

void Run(int count) {
  // A mainframe's own port on a loopback address of its own: a listen on port 0 would
  // need a free port of the dynamic range, which the sessions of the other benchmarks
  // may have left in TIME_WAIT.
  std::unique_ptr<emu::CardEmulator> emulator = emu::CardEmulator::OnRandomLoopback();
  emulator->Insert(kSlot, std::make_shared<emu::GenericModule>());
  // Warm both paths once, then measure in alternating rounds so that a
  // noisy moment of the machine does not fall on one path only.
  DriverPath(*emulator, 50);
  RawPath(*emulator, 50);
  Rate raw, driver;
  for (int round = 0; round < kRounds; ++round) {
    const Rate r = RawPath(*emulator, (count + kRounds - 1) / kRounds);
    const Rate d = DriverPath(*emulator, (count + kRounds - 1) / kRounds);
    raw.exchanges += r.exchanges;
    raw.seconds += r.seconds;
    raw.ok = raw.ok && r.ok;
    driver.exchanges += d.exchanges;
    driver.seconds += d.seconds;
    driver.ok = driver.ok && d.ok;
  }
  std::printf("transport_bench: one-item request/reply against the card emulator on loopback\n");
  std::printf("  raw socket client : %6d exchanges in %.3f s = %10.1f /s%s\n", raw.exchanges, raw.seconds,
              raw.PerSecond(), raw.ok ? "" : "  (FAILED)");
  std::printf("  driver transport  : %6d exchanges in %.3f s = %10.1f /s%s\n", driver.exchanges, driver.seconds,
              driver.PerSecond(), driver.ok ? "" : "  (FAILED)");
  const double ratio = raw.PerSecond() > 0 ? driver.PerSecond() / raw.PerSecond() : 0;
  std::printf("  ratio driver/raw  : %.3f (target >= 0.9)\n", ratio);
  if (!raw.ok || !driver.ok) throw std::runtime_error("a path failed");
}

}  // namespace

int main(int argc, char** argv) {
  StackStartup();
  const int status = bench::RunBenchmark(argc, argv, {"transport_bench", kDefaultExchanges, 1,
                                                      [](int) { return kConnections; }, Run});
  StackCleanup();
  return status;
}
