// Arbitrary bytes as the mainframe's side of a connection: the reply reader
// must reject or skip whatever arrives without reading out of bounds, leaking
// or trusting a received count. No network: the bytes go through a socketpair.
//
// Each input is read twice, with the plain outputs preset to two different
// byte patterns: an output that came from the wire reads the same both times,
// one that kept its preset does not. That shows which items a reply filled, and
// once an item was not filled, no later item of the same reply may be.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "access/stack_session.h"

namespace {

constexpr std::int32_t kOp = 0x000B0109;
constexpr std::uint8_t kSlots[] = {3, 4};
constexpr int kExchanges = 16;

struct Outputs {
  explicit Outputs(std::uint8_t preset) {
    std::memset(&status, preset, sizeof status);
    std::memset(&value, preset, sizeof value);
    std::memset(&wide, preset, sizeof wide);
    std::memset(&half, preset, sizeof half);
    std::memset(&byte, preset, sizeof byte);
  }
  std::int32_t status, value;
  std::uint64_t wide;
  std::uint16_t half;
  std::uint8_t byte;
  std::int32_t count1 = 0, count2 = 0;
  void* elements1 = nullptr;
  void* elements2 = nullptr;
  std::int32_t own[4] = {};
  void* ownPointer = own;
};

// The bytes of the plain (non-array) items of a format, in format order.
struct Span {
  const void* at;
  std::size_t size;
};
std::vector<Span> PlainItems(int format, const Outputs& o) {
  const Span status{&o.status, sizeof o.status};
  switch (format % 7) {
    case 1: return {status, {&o.value, sizeof o.value}};
    case 5: return {status, {&o.wide, sizeof o.wide}};
    case 6: return {status, {&o.wide, sizeof o.wide}, {&o.half, sizeof o.half}, {&o.byte, sizeof o.byte}};
    default: return {status};
  }
}

std::int32_t Receive(StackSession* s, std::int32_t index, int format, Outputs& o) {
  const std::int32_t code = StackReplyCode(kOp);
  switch (format % 7) {
    case 0: return StackReceiveReply(s, &index, code, "%4", &o.status);
    case 1: return StackReceiveReply(s, &index, code, "%4 %4", &o.status, &o.value);
    case 2: return StackReceiveReply(s, &index, code, "%4 %a1", &o.status, &o.count1, &o.elements1);
    case 3:
      return StackReceiveReply(s, &index, code, "%4 %a1 %a1", &o.status, &o.count1, &o.elements1, &o.count2,
                               &o.elements2);
    case 4: return StackReceiveReply(s, &index, code, "%4 %a8", &o.status, &o.count1, &o.elements1);
    case 5:
      o.count2 = 4;  // caller's own elements with a capacity
      return StackReceiveReply(s, &index, code, "%4 %a4 %84", &o.status, &o.count2, &o.ownPointer, &o.wide);
    default: return StackReceiveReply(s, nullptr, code, "%4 %8 %2 %1", &o.status, &o.wide,
                                      &o.half, &o.byte);
  }
}

// What one exchange gave: its result, how far it read, and the bytes of its
// plain items.
struct Outcome {
  std::int32_t result = 0;
  std::int32_t framesReceived = 0;
  std::vector<std::vector<std::uint8_t>> items;
};

// Feeds the bytes as the peer's side of a fresh session and runs the
// exchanges; one outcome per exchange that ran.
std::vector<Outcome> Run(const std::uint8_t* data, std::size_t size, int format, std::int32_t flags,
                         std::uint8_t preset) {
  std::vector<Outcome> outcomes;
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return outcomes;
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = send(ends[1], data + written, size - written, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  shutdown(ends[1], SHUT_WR);  // the reader sees the end instead of waiting

  StackSession* session = nullptr;
  if (StackAttachSocket(&session, flags, ends[0], kSlots, 2) != 0) {
    close(ends[0]);
    close(ends[1]);
    return outcomes;
  }
  const StackTimeout timeout{0, 20000000};
  StackSetTimeout(session, &timeout);
  for (int i = 0; i < kExchanges; ++i) {
    const std::int32_t index = i % 2;
    StackSendRequest(session, index, kOp, "");
    Outputs o(preset);
    Outcome outcome;
    outcome.result = Receive(session, index, format + i, o);
    outcome.framesReceived = StackGetFramesReceived(session, 0);
    for (const Span& item : PlainItems(format + i, o)) {
      const auto* bytes = static_cast<const std::uint8_t*>(item.at);
      outcome.items.emplace_back(bytes, bytes + item.size);
    }
    outcomes.push_back(outcome);
    // A received count must match what was allocated for it.
    if (o.count1 > 0 && o.elements1 != nullptr) std::memset(o.elements1, 0, static_cast<std::size_t>(o.count1));
    StackFreeArray(o.elements1);
    StackFreeArray(o.elements2);
    if (outcome.result == StackErrConnectionLost || outcome.result == StackErrDecodeFailed) break;
  }
  StackFreeSession(session);  // closes ends[0]
  close(ends[1]);
  return outcomes;
}

// An exchange that succeeded filled a leading run of its plain items and left
// the rest at their presets (all of them when no argument frame came). The two
// runs are compared while they take the same course: an exchange can end at
// its time-out in one run and not in the other when the machine is busy.
void CheckPresetsKept(const std::vector<Outcome>& a, const std::vector<Outcome>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i].result != b[i].result || a[i].framesReceived != b[i].framesReceived) return;
    if (a[i].result < 0) continue;
    bool kept = a[i].result == 0;
    for (std::size_t k = 0; k < a[i].items.size(); ++k) {
      const bool itemKept = a[i].items[k] != b[i].items[k];
      if (kept && !itemKept) std::abort();  // filled after an item that was not
      kept = itemKept;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int format = data[0];
  const std::int32_t flags = (data[1] & 1) ? StackFlagKeepReading : 0;
  data += 2;
  size -= 2;
  if (size > 60000) size = 60000;
  CheckPresetsKept(Run(data, size, format, flags, 0x5A), Run(data, size, format, flags, 0xA5));
  return 0;
}
