// A flushed-per-line text log: the common part of the call log and the self-test log.
// The file is opened for shared access so that other programs can read it while the
// driver writes, and every line is flushed at once so that it survives a crash.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#if defined(__GNUC__) && !defined(__MINGW32__)
#define QORB_PRINTF_LIKE(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#define QORB_PRINTF_LIKE(fmt, first)
#endif

// One formatted argument of a logged call; empty when the log is closed or the
// argument has no name, so that nothing is built for a closed log.
using LogText = std::optional<std::string>;

// printf-style formatting into a string (C-locale callers' formats only: a text that
// came from outside is never a format).
std::string FormatVarArgs(const char* format, ...) QORB_PRINTF_LIKE(1, 2);
std::string FormatVarArgsList(const char* format, va_list args);

// The local time as "Www Mmm dd hh:mm:ss yyyy" (day of the month padded with a blank).
std::string GetTimestamp();

class TextLogFile {
 public:
  TextLogFile() = default;
  virtual ~TextLogFile();
  TextLogFile(const TextLogFile&) = delete;
  TextLogFile& operator=(const TextLogFile&) = delete;

  // Mode "w" empties the file, "a" appends; 0xFFFF400C when already open, 0xFFFF400A
  // for any other mode, 0x80047002 when the file cannot be opened.
  std::int32_t Open(const std::string& path, const std::string& mode);
  std::int32_t Close();
  std::int32_t Flush();  // 0xFFFF4012 when not open
  // The text as it is, then "\n", flushed at once; 0xFFFF4012 when not open,
  // 0x80047004 when the file refuses the write.
  std::int32_t WriteLine(std::string text);
  std::int32_t WriteLinef(const char* format, ...) QORB_PRINTF_LIKE(2, 3);
  bool IsOpen() const { return file_ != nullptr; }

  // Argument formatters: "name = value" in the C locale.
  LogText FormatInt(const char* name, std::int32_t value) const;
  LogText FormatDouble(const char* name, double value) const;
  LogText FormatBool(const char* name, std::uint8_t value) const;
  LogText FormatPointer(const char* name, const void* address) const;  // the name alone
  LogText FormatString(const char* name, std::string value) const;
  LogText FormatHex(const char* name, std::uint32_t value) const;
  LogText FormatText(const char* name, const char* value) const;
  LogText FormatFloat(const char* name, float value) const;
  LogText FormatHexAlt(const char* name, std::uint32_t value) const;

 protected:
  bool Formats(const char* name) const { return IsOpen() && name != nullptr; }

 private:
  std::FILE* file_ = nullptr;
};
