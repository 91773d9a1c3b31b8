// One error record: the last code and text recorded for a session or a thread.
#ifndef QORB_PLATFORM_IVI_C_SHARED_ERROR_RECORD_H
#define QORB_PLATFORM_IVI_C_SHARED_ERROR_RECORD_H

#include <string>

#include <visatype.h>

namespace qorb::ivi_c_shared {

struct ErrorRecord {
  ViStatus code = VI_SUCCESS;
  std::string text;

  void Set(ViStatus newCode, ViConstString description) {
    text = description ? description : "";  // may throw before anything changes
    code = newCode;
  }
  void Clear() {
    code = VI_SUCCESS;
    text.clear();
  }
  // Writes the code (when asked) and the text by the caller-buffer rule.
  ViStatus CopyOut(ViInt32 bufferSize, ViStatus* codeOut, ViChar* description) const;
};

}  // namespace qorb::ivi_c_shared

#endif
