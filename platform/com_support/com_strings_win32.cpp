/*
 * Converts between narrow and UTF-16 texts in two calls: the first measures, the second fills a
 * string of that size. Lengths are passed explicitly, so null characters inside a text survive. A
 * text the system cannot convert comes out empty.
 */
#include "platform/com_support/com_strings.h"

#include <oleauto.h>

#include <climits>
#include <new>

std::string WideToNarrow(const wchar_t* text, size_t length, UINT codePage) {
  if (text == nullptr || length == 0) return std::string();
  // The system takes the length as an int; a larger one would wrap, and -1 would mean a
  // null-terminated text.
  if (length > static_cast<size_t>(INT_MAX)) throw std::bad_alloc();
  const int wideLength = static_cast<int>(length);
  const int size = WideCharToMultiByte(codePage, 0, text, wideLength, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  // The size counts bytes, without a terminator: in UTF-8 the single unit U+00E9 gives 2.
  std::string result(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(codePage, 0, text, wideLength, &result[0], size, nullptr, nullptr);
  return result;
}

std::string BstrToNarrow(BSTR text, UINT codePage) {
  if (text == nullptr) return std::string();
  return WideToNarrow(text, SysStringLen(text), codePage);
}

std::wstring NarrowToWide(const std::string& text, UINT codePage) {
  if (text.empty()) return std::wstring();
  if (text.size() > static_cast<size_t>(INT_MAX)) throw std::bad_alloc();
  const int narrowLength = static_cast<int>(text.size());
  const int size = MultiByteToWideChar(codePage, 0, text.data(), narrowLength, nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring result(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), narrowLength, &result[0], size);
  return result;
}

std::wstring NarrowToWide(const char* text, UINT codePage) {
  return text == nullptr ? std::wstring() : NarrowToWide(std::string(text), codePage);
}

BSTR NarrowToBstr(const std::string& text, UINT codePage) {
  const std::wstring wide = NarrowToWide(text, codePage);
  if (wide.size() > static_cast<size_t>(UINT_MAX)) throw std::bad_alloc();
  // An empty text still gets an allocated BSTR, so null here means that memory ran out.
  BSTR result = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  if (result == nullptr) throw std::bad_alloc();
  return result;
}

bool SameTextIgnoringCase(const std::wstring& a, const std::wstring& b) {
  constexpr size_t kLongest = static_cast<size_t>(INT_MAX);
  if (a.size() > kLongest || b.size() > kLongest) return false;
  // Failure returns 0 and CSTR_EQUAL is 2, so less and greater are nonzero too: only the exact
  // value means equal.
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}
