/*
 * Copies texts and arrays of doubles into caller buffers, never past a size that is zero or more.
 * A text that does not fit is cut and the size it needs comes back from NeededSize; an array is
 * cut with a plain success, and only its actual size tells how much was copied.
 */
#include "capi/portable/buffer_copy.h"

#include <cstring>
#include <limits>

#include "capi/portable/ivi_c_status.h"

namespace {

// length + 1 as a status; texts beyond the status range never occur, but must not wrap.
std::int32_t NeededSize(std::size_t length) {
  constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  return length >= kMax ? std::numeric_limits<std::int32_t>::max()
                        : static_cast<std::int32_t>(length + 1);
}

}  // namespace

std::int32_t CopyTextToBuffer(const char* text, std::size_t length, std::int32_t bufferSize,
                              char* buffer) {
  if (buffer == nullptr || bufferSize == 0) return NeededSize(length);
  // The strict < leaves room for the NUL: a 4-byte text fits a buffer of 5. With a buffer of 4,
  // the first 3 bytes and the NUL are written and 5 is returned.
  if (bufferSize < 0 || length < static_cast<std::size_t>(bufferSize)) {
    if (length > 0) std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return kIviCSuccess;
  }
  const auto kept = static_cast<std::size_t>(bufferSize) - 1;
  if (kept > 0) std::memcpy(buffer, text, kept);
  buffer[kept] = '\0';
  return NeededSize(length);
}

std::int32_t CopyArrayToBuffer(const ArraySource& source, std::int32_t bufferSize, double* array,
                               std::int32_t* actualSize) {
  if (array == nullptr || actualSize == nullptr) return kIviCError;
  *actualSize = 0;
  switch (source.state) {
    case ArraySource::State::kNone:
      return kIviCSuccess;
    case ArraySource::State::kUnreadable:
      return kIviCError;
    case ArraySource::State::kReady:
      break;
  }
  std::size_t copied = source.count;
  // With count 10 and bufferSize 4, four elements are copied and actualSize is 4.
  if (bufferSize >= 0 && static_cast<std::size_t>(bufferSize) < copied) {
    copied = static_cast<std::size_t>(bufferSize);
  }
  // Callers' sizes are 32-bit; an array longer than that cannot be described to them.
  constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  if (copied > kMax) copied = kMax;
  if (copied > 0) std::memcpy(array, source.data, copied * sizeof(double));
  *actualSize = static_cast<std::int32_t>(copied);
  return kIviCSuccess;
}
