// The call log: one "Function call:  " line per operation of the implementation layer
// and one "Error:  " or "Warning:  " line per nonzero status the error queue handles.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "access/text_log_file.h"

class LibrarySession;

class LogFile : public TextLogFile {
 public:
  LogFile() = default;
  explicit LogFile(LibrarySession& session) : session_(&session) {}
  ~LogFile() override;

  void SetLevel(std::int32_t level) { level_ = level; }
  std::int32_t GetLevel() const { return level_; }

  // Writes "Function call:  <timestamp>  <method>    a = 1, b = 2": the texts in order,
  // up to the first empty one. A closed log drops the line.
  void TraceCall(const std::string& method, std::initializer_list<LogText> texts);

  // When the session's debug printing is on: the text to standard output and, when
  // the log's level is at least the given level, to the log. WriteLine's result, or 0.
  std::int32_t DebugPrint(std::int32_t level, const std::string& text);
  std::int32_t DebugPrintf(std::int32_t level, const char* format, ...) QORB_PRINTF_LIKE(3, 4);

 private:
  LibrarySession* session_ = nullptr;
  std::int32_t level_ = 1;
};
