// How the C functions hand texts and arrays back: one rule for texts, one for arrays
// of doubles, each giving the status the function returns when the driver call itself
// succeeded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Copies text (length bytes, no NUL needed) into a caller buffer of bufferSize bytes:
//  - null buffer or bufferSize 0: nothing written; returns length + 1
//  - negative bufferSize: the whole text and its NUL; returns 0 (callers rely on it
//    to mean "the buffer is large enough")
//  - text and NUL fit: copied; returns 0
//  - otherwise the first bufferSize - 1 bytes and a NUL; returns length + 1, the size
//    the caller needs.
std::int32_t CopyTextToBuffer(const char* text, std::size_t length, std::int32_t bufferSize,
                              char* buffer);
inline std::int32_t CopyTextToBuffer(const std::string& text, std::int32_t bufferSize,
                                     char* buffer) {
  return CopyTextToBuffer(text.data(), text.size(), bufferSize, buffer);
}

// What the driver handed back for an array out parameter.
struct ArraySource {
  enum class State {
    kNone,        // no array at all
    kUnreadable,  // an array whose bounds or data could not be reached
    kReady,       // count elements at data
  };
  State state = State::kNone;
  const double* data = nullptr;
  std::size_t count = 0;
};

// Copies an array into a caller array of bufferSize doubles:
//  - null caller array: VI_ERROR, actualSize untouched
//  - otherwise actualSize is set to 0 first; no source array: VI_SUCCESS;
//    an unreadable one: VI_ERROR
//  - the first min(bufferSize, count) elements (all of them for a negative bufferSize)
//    are copied and actualSize is their number; VI_SUCCESS.
// actualSize must not be null.
std::int32_t CopyArrayToBuffer(const ArraySource& source, std::int32_t bufferSize, double* array,
                               std::int32_t* actualSize);
