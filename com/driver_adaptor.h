// The adaptor template of the driver class and the conversions between COM's types and
// the implementation layer's. Included by the files that define the adaptors.
//
// Every adaptor that calls the implementation layer is one call of Adapt: its work
// converts the inputs, calls one operation and stores the outputs; a QORBException the
// layer throws becomes the error record that ReportException maps to an HRESULT and
// error information. Outputs are stored only when everything before them succeeded.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <new>
#include <string>

#include "access/qorb_exception.h"
#include "com/qorb_rtd_simulator_driver.h"
#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_strings.h"

namespace driver_adaptor {

// --- Conversions (texts cross in the process's ANSI code page) ----------------------

inline bool FlagIn(VARIANT_BOOL value) { return value != VARIANT_FALSE; }
inline VARIANT_BOOL FlagOut(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }
// A null BSTR is the empty text; throws std::bad_alloc.
inline std::string TextIn(BSTR text) { return BstrToNarrow(text, CP_ACP); }
// A new BSTR for an out parameter; throws std::bad_alloc.
inline BSTR TextOut(const std::string& text) { return NarrowToBstr(text, CP_ACP); }

// Replaces the string of an [in, out] parameter, releasing the caller's earlier one.
inline void ReplaceText(BSTR* inOut, const std::string& text) {
  BSTR fresh = TextOut(text);
  SysFreeString(*inOut);
  *inOut = fresh;
}

}  // namespace driver_adaptor

template <class Work>
HRESULT QORBRTDSimulator::Adapt(Status status, Work&& work) noexcept {
  try {
    QORBException record;
    try {
      const std::int32_t returned = work();
      if (status == Status::kKept) record.code = returned;
    } catch (const QORBException& thrown) {
      record = thrown;
    }
    return ReportException(record);
  } catch (const std::bad_alloc&) {
    return ReportOutOfMemory();
  } catch (...) {
    return E_UNEXPECTED;
  }
}

template <class Call>
HRESULT QORBRTDSimulator::Guarded(Call&& call) noexcept {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    return ReportOutOfMemory();
  } catch (...) {
    return E_UNEXPECTED;
  }
}

namespace driver_adaptor {

// One implementation read into a local that starts at zero (or empty), then converted
// into the caller's output; the operation's status is returned for the adaptor to keep
// or drop. An operation that leaves its output untouched hands the caller zero.
template <class Object>
std::int32_t ReadFlag(Object* object, std::int32_t (Object::*get)(bool*), VARIANT_BOOL* out) {
  bool value = false;
  const std::int32_t status = (object->*get)(&value);
  *out = FlagOut(value);
  return status;
}

template <class Object>
std::int32_t ReadText(Object* object, std::int32_t (Object::*get)(std::string*), BSTR* out) {
  std::string value;
  const std::int32_t status = (object->*get)(&value);
  *out = TextOut(value);
  return status;
}

template <class Object, class Value, class Out>
std::int32_t ReadValue(Object* object, std::int32_t (Object::*get)(Value*), Out* out) {
  Value value{};
  const std::int32_t status = (object->*get)(&value);
  *out = static_cast<Out>(value);
  return status;
}

}  // namespace driver_adaptor
