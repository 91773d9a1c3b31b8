// Arbitrary bytes as the mainframe's side of a connection: the reply reader
// must reject or skip whatever arrives without reading out of bounds, leaking
// or trusting a received count. No network: the bytes go through a socketpair.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "access/stack_session.h"

namespace {

constexpr std::int32_t kOp = 0x000B0109;
constexpr std::uint8_t kSlots[] = {3, 4};

struct Outputs {
  std::int32_t status = 0, value = 0, count1 = 0, count2 = 0;
  std::uint64_t wide = 0;
  std::uint16_t half = 0;
  std::uint8_t byte = 0;
  void* elements1 = nullptr;
  void* elements2 = nullptr;
  std::int32_t own[4] = {};
  void* ownPointer = own;
};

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int format = data[0];
  const std::int32_t flags = (data[1] & 1) ? StackFlagKeepReading : 0;
  data += 2;
  size -= 2;
  if (size > 60000) size = 60000;

  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return 0;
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
    return 0;
  }
  const StackTimeout timeout{0, 20000000};
  StackSetTimeout(session, &timeout);
  for (int i = 0; i < 16; ++i) {
    const std::int32_t index = i % 2;
    StackSendRequest(session, index, kOp, "");
    Outputs o;
    const std::int32_t result = Receive(session, index, format + i, o);
    if (o.count1 > 0 && o.elements1 != nullptr) std::memset(o.elements1, 0, static_cast<std::size_t>(o.count1));
    StackFreeArray(o.elements1);
    StackFreeArray(o.elements2);
    if (result == StackErrConnectionLost || result == StackErrDecodeFailed) break;
  }
  StackFreeSession(session);  // closes ends[0]
  close(ends[1]);
  return 0;
}
