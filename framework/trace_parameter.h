// One traced parameter of a COM method: its name, direction and value. In-parameters keep
// a copy of the value; out-parameters keep a reference to the caller's variable, read when
// the exit record is written; arrays keep the array (and, for in/out arrays, the caller's
// array pointer). A password keeps nothing at all and is written as a fixed mask.
//
// The name is kept as the pointer given, not copied: it must outlive the record, as the
// literals the COM bodies pass do.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <cstdint>
#include <string>
#include <type_traits>

class CTraceWriter;

class CTraceParameter {
 public:
  enum Direction : std::int32_t { kIn = 0, kOut = 1, kInOut = 2 };
  static constexpr char kPasswordMask[] = "********";

  CTraceParameter(const char* name, VARIANT_BOOL value);
  CTraceParameter(const char* name, VARIANT_BOOL* value);
  CTraceParameter(const char* name, LONG value);
  CTraceParameter(const char* name, LONG* value);
  // The type library's enumerations are traced as 32-bit integers.
  template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
  CTraceParameter(const char* name, E value) : CTraceParameter(name, static_cast<LONG>(value)) {}
  template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
  CTraceParameter(const char* name, E* value) : CTraceParameter(name, reinterpret_cast<LONG*>(value)) {
    static_assert(sizeof(E) == sizeof(LONG), "enumerations are 32-bit");
  }
  CTraceParameter(const char* name, double value);
  CTraceParameter(const char* name, double* value);
  CTraceParameter(const char* name, BSTR value);   // copied; throws std::bad_alloc
  CTraceParameter(const char* name, BSTR* value);
  // Any interface pointer out-parameter (never dereferenced: written as "(interface)").
  template <class I, std::enable_if_t<std::is_base_of_v<IUnknown, I>, int> = 0>
  CTraceParameter(const char* name, I** value) : name_(name), direction_(kOut) {
    V_VT(&value_) = VT_UNKNOWN | VT_BYREF;
    V_UNKNOWNREF(&value_) = reinterpret_cast<IUnknown**>(value);
  }
  CTraceParameter(const char* name, SAFEARRAY* array);   // an in-array
  CTraceParameter(const char* name, SAFEARRAY** array);  // an in/out array
  explicit CTraceParameter(const char* name);            // a password: masked
  virtual ~CTraceParameter();
  CTraceParameter(const CTraceParameter&) = delete;
  CTraceParameter& operator=(const CTraceParameter&) = delete;

  std::int32_t GetDirection() const { return direction_; }
  const char* GetName() const { return name_; }

  // Writes the attributes of this parameter into the open "Parameter" element. outputsSet
  // is false after a failed call: an out-parameter it may not have written is then traced
  // as not set, never read. 0x8000FFFF for an unknown direction (the record goes on).
  HRESULT WriteParameter(CTraceWriter& writer, bool outputsSet) const;

 protected:
  const char* name_;  // not copied: see the class comment
  VARIANT value_{};
  SAFEARRAY* array_ = nullptr;
  SAFEARRAY** arrayReference_ = nullptr;
  std::int32_t direction_ = kIn;
  bool isArray_ = false;
  bool password_ = false;
};
