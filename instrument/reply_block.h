// An element array that a reply's array item ("%a1", "%a8") allocated: the count and
// element pointer the transport fills, released with StackFreeArray on every path.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "access/stack.h"

template <class T>
class ReplyBlock {
 public:
  ReplyBlock() = default;
  ~ReplyBlock() {
    if (elements != nullptr) StackFreeArray(elements);
  }
  ReplyBlock(const ReplyBlock&) = delete;
  ReplyBlock& operator=(const ReplyBlock&) = delete;

  bool Arrived() const { return elements != nullptr && count > 0; }

  // A byte block as text: at most `count` bytes, up to the first zero byte, so that a
  // block without a terminator never reads past its end.
  std::string Text() const {
    if (!Arrived()) return std::string();
    const char* bytes = reinterpret_cast<const char*>(elements);
    const void* zero = std::memchr(bytes, 0, static_cast<std::size_t>(count));
    const std::size_t length =
        zero != nullptr ? static_cast<const char*>(zero) - bytes : static_cast<std::size_t>(count);
    return std::string(bytes, length);
  }

  // Preset to "nothing arrived": a count of 0 is no capacity limit, so the transport
  // allocates what the reply brings.
  std::int32_t count = 0;
  T* elements = nullptr;
};
