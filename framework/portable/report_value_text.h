// Texts of the values that an invalid-value report inserts. A caller names the printf
// format of a number; the format is taken only when it prints that one number and
// nothing else can be read through it, so no format can read past the value it is given.
#pragma once

#include <cstdint>
#include <string>

// "True" or "False".
std::string BoolValueText(bool value);

// The value printed with a format holding literal text and exactly one conversion of
// d, i, u, x, X or o, with optional flags and at most two digits each of width and
// precision ("%%" stands for a percent sign). Any other format prints with "%d".
std::string FormatInt32Value(const char* format, std::int32_t value);

// The same for a floating conversion (e, E, f, F, g, G, a or A); otherwise "%.15g".
std::string FormatDoubleValue(const char* format, double value);
