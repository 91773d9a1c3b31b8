#include "framework/portable/report_value_text.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kMaxFieldDigits = 2;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Passes over at most kMaxFieldDigits digits; false when there are more.
bool SkipField(const char*& p) {
  int digits = 0;
  while (IsDigit(*p)) {
    if (++digits > kMaxFieldDigits) return false;
    ++p;
  }
  return true;
}

// The letter of the format's one conversion when it has exactly one and that letter is
// one of `letters`; else '\0'.
char OneConversionOf(const char* format, const char* letters) {
  if (format == nullptr) return '\0';
  char letter = '\0';
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) ++p;
    if (!SkipField(p)) return '\0';
    if (*p == '.') {
      ++p;
      if (!SkipField(p)) return '\0';
    }
    if (*p == '\0' || std::strchr(letters, *p) == nullptr || letter != '\0') return '\0';
    letter = *p;
  }
  return letter;
}

template <class T>
std::string Print(const char* format, T value) {
  char small[64];
  const int length = std::snprintf(small, sizeof small, format, value);
  if (length < 0) return std::string();
  if (static_cast<std::size_t>(length) < sizeof small) return std::string(small, length);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(&text[0], text.size(), format, value);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace

std::string BoolValueText(bool value) { return value ? "True" : "False"; }

std::string FormatInt32Value(const char* format, std::int32_t value) {
  const char letter = OneConversionOf(format, "diuxXo");
  if (letter == '\0') return Print("%d", static_cast<int>(value));
  // The unsigned conversions print the value's bits, as printf reads them.
  if (letter == 'd' || letter == 'i') return Print(format, static_cast<int>(value));
  return Print(format, static_cast<unsigned>(value));
}

std::string FormatDoubleValue(const char* format, double value) {
  if (OneConversionOf(format, "eEfFgGaA") == '\0') format = "%.15g";
  return Print(format, value);
}
