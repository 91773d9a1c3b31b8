// The module (DLL or program) that holds this library's code: the one whose resources
// (type library, registry scripts) and file path the COM helpers use.
#pragma once

#include <windows.h>

#include <string>

HMODULE ComCodeModule();
// The module file's full path; throws std::bad_alloc.
std::wstring ComCodeModulePath();
