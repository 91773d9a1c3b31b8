// The one pattern every COM method of the driver runs. The generated interface shims
// (com_methods.txt) call entry_body::Run with the method's identity, whether it checks
// the session, the adaptor call and one record per parameter; a change to the pattern
// is a change here.
//
// The pattern, in order:
//   1. take the object's lock (held to the end, on every way out);
//   2. build the method's call context on its first call (once, safely on two threads);
//   3. find the driver; a channel detached from it (kept by a client after Close)
//      fails here with "not initialized", reaching nothing of the session; else push
//      the call context on the driver's stack (popped on every way out);
//   4. unless exempt, refuse an uninitialized session (message 0x0C);
//   5. clear the thread's pending error information;
//   6. refuse the first null output pointer, in declaration order (message 0x16 with
//      the method and the parameter's traced name);
//   7. clear the [out, retval] values;
//   8. when tracing, make the trace records and the method trace (entry record);
//   9. call the adaptor and keep its HRESULT;
//  10. end the trace (exit record; the close Close asked for), pop the call context;
//  11. unlock and return.
// Calls refused in steps 3, 4 and 6, and every call while the trace is not open, allocate
// no trace record and write no trace. An exception ends the call with E_OUTOFMEMORY
// (std::bad_alloc) or E_UNEXPECTED (any other); when it comes from the adaptor the exit
// record shows that result.
//
// The object type T is the COM class: it supplies Lock/Unlock (its object base) and
// the node operations GetDriver, IsInitialized, ReportError and GetTraceWriter.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "framework/call_context.h"
#include "framework/driver.h"
#include "framework/driver_error_reporter.h"
#include "framework/message_ids.h"
#include "framework/method_trace.h"
#include "framework/trace_parameter.h"
#include "platform/com_support/critical_section.h"

namespace entry_body {

enum Initialization { kCheckInitialized, kExempt };
enum Clearing { kClear, kKeep };

// --- Parameter records: what the body checks, clears and traces for one parameter ------
// Each offers NullName (the name to report when its pointer is null and checked, else
// null), Clear, and Record (a new trace record, owned by the caller).

template <class V>
class InValue {
 public:
  InValue(const char* traced, V value) : traced_(traced), value_(value) {}
  const char* NullName() const { return nullptr; }
  void Clear() const {}
  CTraceParameter* Record() const { return new CTraceParameter(traced_, value_); }

 private:
  const char* traced_;
  V value_;
};

template <class V>
InValue<V> In(const char* traced, V value) {
  return InValue<V>(traced, value);
}

// A password: checked by the card, never kept or written by the trace.
class MaskedValue {
 public:
  explicit MaskedValue(const char* traced) : traced_(traced) {}
  const char* NullName() const { return nullptr; }
  void Clear() const {}
  CTraceParameter* Record() const { return new CTraceParameter(traced_); }

 private:
  const char* traced_;
};

inline MaskedValue Masked(const char* traced) { return MaskedValue(traced); }

// An output the method fills: an [out, retval] value (cleared first) or a pointer whose
// value the caller passed in and that is left as it is until the adaptor writes it.
template <class P>
class OutPointer {
 public:
  OutPointer(const char* traced, P* pointer, const char* nullName, Clearing clearing)
      : traced_(traced), pointer_(pointer), nullName_(nullName), clearing_(clearing) {}
  const char* NullName() const { return pointer_ == nullptr ? nullName_ : nullptr; }
  // False, 0, 0.0 or null by the type; a BSTR or interface pointer is not freed, since
  // an [out, retval] value holds nothing of the caller's.
  void Clear() const {
    if (clearing_ == kClear) *pointer_ = P{};
  }
  CTraceParameter* Record() const { return new CTraceParameter(traced_, pointer_); }

 private:
  const char* traced_;
  P* pointer_;
  const char* nullName_;
  Clearing clearing_;
};

template <class P>
OutPointer<P> Out(const char* traced, P* pointer, const char* nullName, Clearing clearing) {
  return OutPointer<P>(traced, pointer, nullName, clearing);
}

// An [in] pointer to an array: the array it points at is traced, once the pointer has
// passed its null check.
class InArrayPointer {
 public:
  InArrayPointer(const char* traced, SAFEARRAY** pointer, const char* nullName)
      : traced_(traced), pointer_(pointer), nullName_(nullName) {}
  const char* NullName() const { return pointer_ == nullptr ? nullName_ : nullptr; }
  void Clear() const {}
  CTraceParameter* Record() const { return new CTraceParameter(traced_, *pointer_); }

 private:
  const char* traced_;
  SAFEARRAY** pointer_;
  const char* nullName_;
};

inline InArrayPointer InArray(const char* traced, SAFEARRAY** pointer, const char* nullName) {
  return InArrayPointer(traced, pointer, nullName);
}

// An [in, out] pointer to an array: the entry record shows the array passed in, the
// exit record the array the pointer holds then.
class InOutArrayPointer {
 public:
  InOutArrayPointer(const char* traced, SAFEARRAY** pointer, const char* nullName)
      : traced_(traced), pointer_(pointer), nullName_(nullName) {}
  const char* NullName() const { return pointer_ == nullptr ? nullName_ : nullptr; }
  void Clear() const {}
  CTraceParameter* Record() const { return new CTraceParameter(traced_, pointer_); }

 private:
  const char* traced_;
  SAFEARRAY** pointer_;
  const char* nullName_;
};

inline InOutArrayPointer InOutArray(const char* traced, SAFEARRAY** pointer,
                                    const char* nullName) {
  return InOutArrayPointer(traced, pointer, nullName);
}

// --- The steps ---------------------------------------------------------------------

// Pushes a call context on the driver's stack for a scope.
template <class Driver>
class CallContextEntry {
 public:
  CallContextEntry(Driver* driver, const CCallContext& context) : driver_(driver) {
    driver_->PushCallContext(&context);
  }
  CallContextEntry(const CallContextEntry&) = delete;
  CallContextEntry& operator=(const CallContextEntry&) = delete;
  ~CallContextEntry() { driver_->PopCallContext(); }

 private:
  Driver* driver_;
};

// Steps 4 to 6: S_OK, or the refusal's HRESULT (its error information set).
template <class T, class... Params>
HRESULT Refuse(T* self, const CCallContext& context, Initialization initialization,
               const Params&... params) {
  if (initialization == kCheckInitialized && !self->IsInitialized()) {
    return self->ReportError(kMsgNotInitialized);
  }
  SetErrorInfo(0, nullptr);
  const char* nullName = nullptr;
  ((nullName = nullName != nullptr ? nullName : params.NullName()), ...);
  if (nullName != nullptr) {
    return self->ReportError(kMsgNullPointer, {context.GetMethodName(), nullName});
  }
  return S_OK;
}

// The method trace over the records (a null-ended list in the trace's terms: the
// initializer list holds exactly the records, in declaration order).
template <class Release, std::size_t... I>
CMethodTrace MakeTrace(CTraceWriter* writer, const CCallContext& context, HRESULT* result, Release& release,
                       std::index_sequence<I...>) {
  return CMethodTrace(writer, context.GetInterfaceName().c_str(), context.GetMethodName().c_str(), result,
                      {release(I)...});
}

// Step 9: an exception the adaptor throws becomes the result, which the exit record shows.
template <class Adaptor>
void CallAdaptor(HRESULT* result, Adaptor& adaptor) {
  try {
    *result = adaptor();
  } catch (const std::bad_alloc&) {
    *result = E_OUTOFMEMORY;
  } catch (...) {
    *result = E_UNEXPECTED;
  }
}

// Steps 8 to 10 (the trace part): the adaptor runs inside the method trace. The records
// are built only for a call that is traced; an untraced call costs the check alone.
template <class T, class Adaptor, class... Params>
void RunTraced(T* self, const CCallContext& context, HRESULT* result, Adaptor& adaptor,
               const Params&... params) {
  CTraceWriter* writer = self->GetTraceWriter();
  if (!CMethodTrace::WillTrace(writer)) {
    CallAdaptor(result, adaptor);  // never throws
    CMethodTrace::EndUntraced(writer);
    return;
  }
  // Owned until the trace takes them, so that a failed allocation frees those made.
  std::array<std::unique_ptr<CTraceParameter>, sizeof...(Params)> records{
      std::unique_ptr<CTraceParameter>(params.Record())...};
  auto release = [&records](std::size_t i) { return records[i].release(); };
  // The trace decides again: a file stopped meanwhile gets no record, and these are freed.
  CMethodTrace trace = MakeTrace(writer, context, result, release, std::index_sequence_for<Params...>());
  CallAdaptor(result, adaptor);
}

// The entry body. contextOf returns the method's call context (a function-local static
// of the caller, made on the first call); adaptor calls the class's adaptor with the
// method's parameters unchanged.
template <class T, class ContextOf, class Adaptor, class... Params>
HRESULT Run(T* self, ContextOf contextOf, Initialization initialization, Adaptor adaptor,
            const Params&... params) {
  ScopedLock<T> objectLock(*self);
  HRESULT result = S_OK;
  try {
    const CCallContext& context = contextOf();
    auto* driver = self->GetDriver();
    if (driver == nullptr) {
      // No session to report through: message 0x0C naming the method's interface.
      return CQORBRTDSimulatorErrorReporter::ReportNotInitializedWithoutSession(context.GetIid());
    }
    CallContextEntry<std::remove_pointer_t<decltype(driver)>> entry(driver, context);
    result = Refuse(self, context, initialization, params...);
    if (result != S_OK) return result;
    (params.Clear(), ...);
    RunTraced(self, context, &result, adaptor, params...);
  } catch (const std::bad_alloc&) {
    result = E_OUTOFMEMORY;
  } catch (...) {
    result = E_UNEXPECTED;
  }
  return result;
}

}  // namespace entry_body
