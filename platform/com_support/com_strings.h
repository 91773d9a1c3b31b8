// Conversions between the driver's narrow texts and COM's UTF-16 texts. Every
// conversion names its code page: CP_ACP is the process's ANSI code page, CP_THREAD_ACP
// the calling thread's. Conversions throw std::bad_alloc when memory runs out; a COM or
// C boundary turns that into E_OUTOFMEMORY or VI_ERROR.
#pragma once

#include <windows.h>

#include <string>

std::string WideToNarrow(const wchar_t* text, size_t length, UINT codePage);
std::string BstrToNarrow(BSTR text, UINT codePage);  // a null BSTR is ""
std::wstring NarrowToWide(const std::string& text, UINT codePage);
std::wstring NarrowToWide(const char* text, UINT codePage);  // null is ""
// A new BSTR the caller owns; never null (an empty text is an empty BSTR).
BSTR NarrowToBstr(const std::string& text, UINT codePage);
// The same text without regard to case, as the system compares the names of files,
// registry keys and values: ordinal, not by the rules of any language.
bool SameTextIgnoringCase(const std::wstring& a, const std::wstring& b);
