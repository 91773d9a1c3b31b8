// Whether a path as the registry holds it names a given module's file. Registration
// writes the path its module was loaded by, and one file has many spellings: another
// case, short (8.3) names, the "\\?\" prefix, "." and ".." steps, forward slashes, or a
// second name through a link. Compared as text, an entry written under one spelling and
// looked for under another is not found, and is left behind.
#pragma once

#include <string>

// True when `registered` (blanks and double quotes around it allowed; environment
// references already expanded) names the file that `modulePath` names: the same full
// long path without regard to case, or the same file reached another way (a short name,
// a link). A bare or relative name depends on a search the registry does not show, so
// it never counts, with the "\\?\" prefix before it or not. A name with that prefix
// counts only as the system resolves it: taken as written, with no '/' for a separator,
// no "." or ".." step, no name that ends in a dot or a blank and no empty name in it
// (blanks at its end, inside the quotes or not, are part of it).
bool NamesSameFile(const std::wstring& registered, const std::wstring& modulePath);

// True when `registered`, read as NamesSameFile reads it, is a full path at which the
// system finds no file: neither it nor its folder exists, or the name is one no file can
// have. False for a file that exists, a bare or relative name, and whenever the system
// cannot tell (no access, a network that does not answer).
bool NamesMissingFile(const std::wstring& registered);
