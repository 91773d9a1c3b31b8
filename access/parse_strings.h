// Small text and number helpers of the access library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Removes every occurrence of one character.
void RemoveChar(std::string& text, char c);
// Removes every blank.
void RemoveBlanks(std::string& text);
// Lower-cases in place (ASCII letters only).
void ToLower(std::string& text);

std::string IntToString(std::int32_t value);
// The decimal text followed by "!".
std::string IntToMarkedString(std::int32_t value);
std::string LongToString(long value);
std::string DoubleToString(double value);

// The leading decimal integer of a text (optional sign, then digits), 0 when
// there is none; clamped to the 32-bit range.
std::int32_t LeadingInt(const std::string& text);

// The first largest / smallest element; the list must not be empty.
std::int32_t MaxOf(const std::vector<std::int32_t>& values);
std::int32_t MinOf(const std::vector<std::int32_t>& values);
// Removes the element at a position; a position out of range changes nothing.
void RemoveAt(std::vector<std::int32_t>& values, std::size_t position);

// Compares character by character after upper-casing, then by length: -1, 0 or 1.
int CompareNoCase(const std::string& a, const std::string& b);

// The environment variable QORBLibs, a "/" unless it already ends in "\\" or
// "/", then the name. 0xFFFF4011 when the variable is not set.
std::int32_t GetLibraryPath(const std::string& name, std::string& path);
