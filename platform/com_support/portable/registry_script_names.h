// Name and word rules shared by the registry-script parser, printer and expansion.
#pragma once

#include <cstddef>
#include <string>

// Registry names compare without regard to case; only ASCII letters are folded here.
bool SameRegistryName(const std::string& a, const std::string& b);

// At text[pos] == '%': the length of "%%" (2) or of "%WORD%" with WORD made of letters,
// digits and underscores; 0 when neither stands there.
std::size_t RegistryWordLength(const std::string& text, std::size_t pos);

// The number of UTF-16 units the UTF-8 text becomes (the registry's measure of names).
std::size_t RegistryNameUnits(const std::string& text);
