/*
 * Composes trace and debug lines and hands them to WriteLine; tracing needs an open log, while
 * debug text needs the session's flag and then passes a level test.
 */
#include "access/log_file.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

#include "access/library_session.h"
#include "access/status_codes.h"

LogFile::~LogFile() { Close(); }

void LogFile::TraceCall(const std::string& method, std::initializer_list<LogText> texts) {
  if (!IsOpen()) return;
  std::string line = "Function call:  " + GetTimestamp() + "  " + method + "    ";
  bool first = true;
  for (const LogText& text : texts) {
    if (!text) break;
    if (!first) line += ", ";
    line += *text;
    first = false;
  }
  WriteLine(std::move(line));
}

std::int32_t LogFile::DebugPrint(std::int32_t level, const std::string& text) {
  if (session_ == nullptr || !session_->GetDebugPrint()) return kSuccess;
  std::fputs(text.c_str(), stdout);
  std::fputc('\n', stdout);
  // At level_ 1, a text of level 1 is also logged, while one of level 2 reaches standard output
  // only.
  return level_ >= level ? WriteLine(text) : kSuccess;
}

std::int32_t LogFile::DebugPrintf(std::int32_t level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatVarArgsList(format, args);
  va_end(args);
  return DebugPrint(level, text);
}
