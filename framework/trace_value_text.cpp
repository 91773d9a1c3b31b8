/*
 * Turns a VARIANT into short UTF-8 text for the trace. TraceValueText strips the by-reference flag
 * to pick a case, Read fetches the value from the VARIANT or from the memory it points to, and
 * Printed or BstrText makes the text. Values without a printable form give a fixed word in
 * parentheses.
 */
#include "framework/trace_value_text.h"

#include <cstdio>

#include "framework/portable/xml_text.h"

namespace {

template <class T>
const T& Read(const VARIANT& v, const T& direct) {
  // The pointer must not be null here; TraceValueText rules that out before its switch.
  return (V_VT(&v) & VT_BYREF) ? *static_cast<const T*>(V_BYREF(&v)) : direct;
}

std::string Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Printed(const char* format, ...) {
  char text[64];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

std::string BstrText(BSTR text) {
  if (text == nullptr) return std::string();
  // The length comes from the BSTR itself, so a zero character inside the string does not end the
  // text.
  return Utf16ToUtf8(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
}

}  // namespace

std::string TraceValueText(const VARIANT& v) {
  const VARTYPE type = V_VT(&v) & VT_TYPEMASK;
  if ((V_VT(&v) & VT_BYREF) && V_BYREF(&v) == nullptr) return "(null)";
  // Each type by its own signedness.
  switch (type) {
    case VT_EMPTY: return "(empty)";
    case VT_NULL: return "(null)";
    case VT_I2: return Printed("%d", Read(v, V_I2(&v)));
    case VT_I4: return Printed("%ld", static_cast<long>(Read(v, V_I4(&v))));
    case VT_INT: return Printed("%d", Read(v, V_INT(&v)));
    case VT_UI4: return Printed("%lu", static_cast<unsigned long>(Read(v, V_UI4(&v))));
    // Going through signed char makes the byte 0xFF print as -1 even where plain char is unsigned.
    case VT_I1: return Printed("%d", static_cast<int>(static_cast<signed char>(Read(v, V_I1(&v)))));
    case VT_UI1: return Printed("%u", static_cast<unsigned>(Read(v, V_UI1(&v))));
    case VT_UI2: return Printed("%u", static_cast<unsigned>(Read(v, V_UI2(&v))));
    case VT_I8: return Printed("%lld", static_cast<long long>(Read(v, V_I8(&v))));
    case VT_UI8: return Printed("%llu", static_cast<unsigned long long>(Read(v, V_UI8(&v))));
    // Fifteen digits show the float's widened value: 0.1f prints as 0.100000001490116.
    case VT_R4: return Printed("%.15g", static_cast<double>(Read(v, V_R4(&v))));
    case VT_R8: return Printed("%.15g", Read(v, V_R8(&v)));
    case VT_BSTR: return BstrText(Read(v, V_BSTR(&v)));
    case VT_BOOL: return Read(v, V_BOOL(&v)) != 0 ? "true" : "false";
    case VT_VARIANT: return "(variant)";
    case VT_DISPATCH:
    case VT_UNKNOWN: return "(interface)";
    default: return "(unknown)";
  }
}
