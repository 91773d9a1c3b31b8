/*
 * Checks that a number is printed with the caller's printf format only if that format takes
 * exactly one value of the right type, and in a plain default form otherwise.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "framework/portable/report_value_text.h"

namespace {

TEST(ReportValueText, PrintsNumbersWithTheCallersFormat) {
  EXPECT_EQ(FormatDoubleValue("%.15g", 0.1), "0.1");
  EXPECT_EQ(FormatDoubleValue("%.15g", 1e-20), "1e-20");
  EXPECT_EQ(FormatDoubleValue("%.3f V", 2.5), "2.500 V");
  EXPECT_EQ(FormatInt32Value("%d", -5), "-5");
  EXPECT_EQ(FormatInt32Value("%d", 200), "200");
  EXPECT_EQ(FormatInt32Value("0x%08X", static_cast<std::int32_t>(0x80044220u)), "0x80044220");
  EXPECT_EQ(FormatInt32Value("%5d%%", 42), "   42%");
  EXPECT_EQ(BoolValueText(true), "True");
  EXPECT_EQ(BoolValueText(false), "False");
}

TEST(ReportValueText, AFormatThatCouldReadMoreThanTheValueFallsBack) {
  // "%s" would treat the number as a pointer, and "%*d" would take a width from a second argument.
  // "%999d" has the right type but is refused for its width.
  for (const char* format : {(const char*)nullptr, "", "%s", "%d %d", "%n", "%*d", "%ld",
                             "%999d", "%.100d", "text", "%", "%f"}) {
    EXPECT_EQ(FormatInt32Value(format, 7), "7") << (format ? format : "(null)");
  }
  for (const char* format : {(const char*)nullptr, "%s", "%g %g", "%d", "%Lf", "%.999g"}) {
    EXPECT_EQ(FormatDoubleValue(format, 0.5), "0.5") << (format ? format : "(null)");
  }
}

}  // namespace
