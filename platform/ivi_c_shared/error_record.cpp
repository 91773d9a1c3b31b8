/*
 * Copies a recorded status and text into caller memory, cutting the text to fit.
 */
#include "platform/ivi_c_shared/error_record.h"

#include <cstring>

namespace qorb::ivi_c_shared {

ViStatus ErrorRecord::CopyOut(ViInt32 bufferSize, ViStatus* codeOut, ViChar* description) const {
  if (codeOut) *codeOut = code;
  const size_t needed = text.size() + 1;
  if (!description || bufferSize == 0) return static_cast<ViStatus>(needed);
  if (bufferSize < 0 || needed <= static_cast<size_t>(bufferSize)) {
    memcpy(description, text.c_str(), needed);
    return VI_SUCCESS;
  }
  // With text "abc" and bufferSize 3, needed is 4 and kept is 2: the caller gets "ab", a
  // terminator and the return value 4.
  const size_t kept = static_cast<size_t>(bufferSize) - 1;
  memcpy(description, text.data(), kept);
  description[kept] = '\0';
  return static_cast<ViStatus>(needed);
}

}  // namespace qorb::ivi_c_shared
