/*
 * Turns printf-style calls and single named values into text, and appends lines to a log file. The
 * open FILE pointer is the only state: Open sets it, Close clears it, and the writers and argument
 * formatters test it first. WriteLinef formats its text and hands it to WriteLine, which adds the
 * newline and flushes.
 */
#include "access/text_log_file.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <share.h>
#endif

#include "access/status_codes.h"

// Tries a 256-byte buffer and doubles it until the text and its terminator fit: 300 characters
// fail at 256 and succeed at 512. A null format gives an empty string. The caller still owns args
// and must end it.
std::string FormatVarArgsList(const char* format, va_list args) {
  if (format == nullptr) return std::string();
  std::vector<char> buffer(256);
  for (;;) {
    // vsnprintf uses up the list it is given, so each pass needs a fresh copy.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(buffer.data(), buffer.size(), format, copy);
    va_end(copy);
    // Some C libraries answer -1 instead of the needed size when the text does not fit.
    if (n >= 0 && static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
    // At 16 MiB the text is returned cut off, which also ends the loop if vsnprintf keeps
    // answering -1.
    if (buffer.size() >= (1u << 24)) return std::string(buffer.data());
    buffer.resize(buffer.size() * 2);
  }
}

namespace {

std::string HexUpper(std::uint32_t value) {
  std::ostringstream out;
  // A new stream takes the global locale, which could put separators between the digits.
  out.imbue(std::locale::classic());
  out << "0x" << std::uppercase << std::hex << value;
  return out.str();
}

std::string Fixed6(double value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << std::fixed << std::setprecision(6) << value;
  return out.str();
}

std::FILE* OpenShared(const std::string& path, const char* mode) {
#if defined(_WIN32)
  return _fsopen(path.c_str(), mode, _SH_DENYNO);
#else
  return std::fopen(path.c_str(), mode);
#endif
}

}  // namespace

std::string FormatVarArgs(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatVarArgsList(format, args);
  va_end(args);
  return text;
}

std::string GetTimestamp() {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#if defined(_WIN32)
  // The two platform functions take their arguments in opposite order.
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[64];
  // Day and month names come from the tables, so the locale cannot change them. tm_year counts
  // from 1900.
  std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d", kDays[local.tm_wday % 7],
                kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec, local.tm_year + 1900);
  return text;
}

TextLogFile::~TextLogFile() { Close(); }

std::int32_t TextLogFile::Open(const std::string& path, const std::string& mode) {
  // Checked first, because overwriting file_ would lose the open handle.
  if (IsOpen()) return kLibLogAlreadyOpen;
  if (mode != "w" && mode != "a") return kLibBadLogMode;
  file_ = OpenShared(path, mode.c_str());
  return file_ != nullptr ? kSuccess : kIviCannotOpenFile;
}

std::int32_t TextLogFile::Close() {
  if (!IsOpen()) return kSuccess;
  std::fflush(file_);
  std::fclose(file_);
  // IsOpen tests this pointer, so clearing it keeps the destructor from closing the file twice.
  file_ = nullptr;
  return kSuccess;
}

std::int32_t TextLogFile::Flush() {
  if (!IsOpen()) return kLibLogNotOpen;
  std::fflush(file_);
  return kSuccess;
}

std::int32_t TextLogFile::WriteLine(std::string text) {
  if (!IsOpen()) return kLibLogNotOpen;
  text += '\n';
  const bool written = std::fwrite(text.data(), 1, text.size(), file_) == text.size();
  // fwrite may only fill the buffer, so a full disk can first show up here.
  const bool flushed = std::fflush(file_) == 0;
  return written && flushed ? kSuccess : kIviWritingFile;
}

std::int32_t TextLogFile::WriteLinef(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatVarArgsList(format, args);
  va_end(args);
  return WriteLine(std::move(text));
}

LogText TextLogFile::FormatInt(const char* name, std::int32_t value) const {
  if (!Formats(name)) return std::nullopt;
  return std::string(name) + " = " + std::to_string(value);
}

LogText TextLogFile::FormatDouble(const char* name, double value) const {
  if (!Formats(name)) return std::nullopt;
  return std::string(name) + " = " + Fixed6(value);
}

LogText TextLogFile::FormatBool(const char* name, std::uint8_t value) const {
  if (!Formats(name)) return std::nullopt;
  // A byte other than 0 or 1 is shown as its number, so 7 gives "7" and not "true".
  const std::string shown = value == 1 ? "true" : value == 0 ? "false" : std::to_string(value);
  return std::string(name) + " = " + shown;
}

LogText TextLogFile::FormatPointer(const char* name, const void*) const {
  if (!Formats(name)) return std::nullopt;
  return std::string(name);
}

LogText TextLogFile::FormatString(const char* name, std::string value) const {
  if (!Formats(name)) return std::nullopt;
  return std::string(name) + " = " + value;
}

LogText TextLogFile::FormatHex(const char* name, std::uint32_t value) const {
  if (!Formats(name)) return std::nullopt;
  return std::string(name) + " = " + HexUpper(value);
}

LogText TextLogFile::FormatText(const char* name, const char* value) const {
  if (!Formats(name)) return std::nullopt;
  // Appending a null char pointer to a string is undefined, so null is logged as empty text.
  return std::string(name) + " = " + (value != nullptr ? value : "");
}

LogText TextLogFile::FormatFloat(const char* name, float value) const {
  if (!Formats(name)) return std::nullopt;
  return std::string(name) + " = " + Fixed6(value);
}

LogText TextLogFile::FormatHexAlt(const char* name, std::uint32_t value) const {
  return FormatHex(name, value);
}
