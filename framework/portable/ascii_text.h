// Text rules shared by every name and key the driver compares: blanks are spaces and
// tabs, and case is folded for ASCII letters only, so that a byte of another code page
// never changes meaning with the thread's locale.
#pragma once

#include <string>
#include <string_view>

bool IsBlank(char c);

// Without blanks at either end.
std::string TrimBlanks(std::string_view text);
std::string ToLowerAscii(std::string text);
bool EqualsNoCase(std::string_view a, std::string_view b);
