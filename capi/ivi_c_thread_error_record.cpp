/*
 * Stores a status code and its text separately for each calling thread. Set and Clear write the
 * thread's record and Get copies it out, all through Records(), so nothing here takes a lock.
 */
#include "capi/ivi_c_thread_error_record.h"

#include <string>

#include "capi/portable/buffer_copy.h"
#include "capi/thread_local_value.h"

namespace {

struct ErrorRecord {
  ViStatus code = VI_SUCCESS;
  std::string text;
};

// Made on first use, released when the library is unloaded.
CThreadLocal<ErrorRecord>& Records() {
  static CThreadLocal<ErrorRecord> records;
  return records;
}

}  // namespace

void CIviCThreadErrorRecord::Set(ViStatus code, ViConstString text) {
  ErrorRecord* record = Records().Get();
  if (record == nullptr) return;
  record->code = code;
  record->text = text != nullptr ? text : "";
}

ViStatus CIviCThreadErrorRecord::Get(ViInt32 bufferSize, ViStatus* code, ViChar* text) {
  static const ErrorRecord kEmpty;
  const ErrorRecord* record = Records().Get();
  // With no record to read, the caller gets code 0 and "", as on a fresh thread.
  if (record == nullptr) record = &kEmpty;
  if (code != nullptr) *code = record->code;
  return CopyTextToBuffer(record->text, bufferSize, text);
}

void CIviCThreadErrorRecord::Clear() { Set(VI_SUCCESS, nullptr); }
