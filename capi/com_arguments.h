// Arguments between C and COM types, one rule per type:
//   ViConstString -> BSTR in the thread's ANSI code page (VI_NULL: a null BSTR)
//   ViBoolean     -> VARIANT_TRUE when its 16-bit value is nonzero, else VARIANT_FALSE
//   ViInt32       -> long, or an enumeration of the type library, unchanged
//   ViReal64      -> double
//   a count and a ViReal64 array -> a new one-dimensional SAFEARRAY of doubles from 0
// and back: VARIANT_BOOL -> 1 when nonzero, else 0; long and enumerations -> ViInt32.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstring>
#include <type_traits>

#include "capi/driver_declarations.h"
#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_safe_array.h"

namespace capi {

inline VARIANT_BOOL ToVariantBool(ViBoolean value) { return value != 0 ? VARIANT_TRUE : VARIANT_FALSE; }
inline ViBoolean FromVariantBool(VARIANT_BOOL value) { return value != 0 ? VI_TRUE : VI_FALSE; }

// A null text becomes a null BSTR, which COM reads as the empty text.
inline ComBstr NarrowToComBstr(const char* text, UINT codePage) {
  return text == nullptr ? ComBstr() : ComBstr::FromNarrow(text, codePage);
}

// An array argument of the C interface: count doubles at values.
struct DoubleArrayIn {
  ViInt32 count;
  const ViReal64* values;
};

// ComIn<P>: the COM value of parameter type P made from a C argument, alive for the
// length of one call.
template <class P, class = void>
class ComIn;

template <>
class ComIn<BSTR> {
 public:
  explicit ComIn(ViConstString text) : bstr_(NarrowToComBstr(text, CP_THREAD_ACP)) {}
  BSTR Get() const { return bstr_.Get(); }

 private:
  ComBstr bstr_;
};

template <>
class ComIn<VARIANT_BOOL> {
 public:
  explicit ComIn(ViBoolean value) : value_(ToVariantBool(value)) {}
  VARIANT_BOOL Get() const { return value_; }

 private:
  VARIANT_BOOL value_;
};

template <>
class ComIn<LONG> {
 public:
  explicit ComIn(ViInt32 value) : value_(value) {}
  LONG Get() const { return value_; }

 private:
  LONG value_;
};

template <>
class ComIn<double> {
 public:
  explicit ComIn(ViReal64 value) : value_(value) {}
  double Get() const { return value_; }

 private:
  double value_;
};

// Enumerations of the type library pass as their 32-bit value.
template <class E>
class ComIn<E, std::enable_if_t<std::is_enum<E>::value>> {
 public:
  explicit ComIn(ViInt32 value) : value_(static_cast<E>(value)) {}
  E Get() const { return value_; }

 private:
  E value_;
};

// A new array per call, holding a copy of the caller's values. A null array, or a
// count no array can be made of (a negative one), passes a null array and the driver
// decides.
template <>
class ComIn<SAFEARRAY**> {
 public:
  explicit ComIn(DoubleArrayIn in) {
    if (in.values == nullptr || in.count < 0) return;
    array_ = ComSafeArray::CreateVector(VT_R8, 0, static_cast<ULONG>(in.count));
    if (in.count == 0) return;
    SafeArrayLockGuard lock(array_.Get());
    if (!lock.Locked()) throw std::bad_alloc();
    std::memcpy(array_.Get()->pvData, in.values, sizeof(double) * static_cast<size_t>(in.count));
  }
  SAFEARRAY** Get() {
    raw_ = array_.Get();
    return &raw_;
  }

 private:
  ComSafeArray array_;
  SAFEARRAY* raw_ = nullptr;
};

// C value of a COM out value.
inline ViBoolean FromCom(VARIANT_BOOL value) { return FromVariantBool(value); }
inline ViInt32 FromCom(LONG value) { return value; }
inline ViReal64 FromCom(double value) { return value; }
template <class E, class = std::enable_if_t<std::is_enum<E>::value>>
ViInt32 FromCom(E value) {
  return static_cast<ViInt32>(value);
}

}  // namespace capi
