/*
 * Records one COM method call as a Method element in the trace. Begin opens the element and writes
 * the inputs; End adds the outputs, the HRESULT and the elapsed time, then closes it. The element
 * stays open while the method runs, so a call traced meanwhile on the same writer nests inside it.
 * Parameters must be taken before Begin, and freed only after End, which reads them again.
 * Exceptions from writing stop in Begin and End.
 */
#include "framework/method_trace.h"

#include <oleauto.h>

#include <atomic>
#include <cstdio>

#include "framework/portable/trace_file_rules.h"
#include "framework/portable/xml_text.h"
#include "framework/trace_parameter.h"
#include "framework/trace_writer.h"
#include "platform/com_support/com_bstr.h"
#include "platform/com_support/com_ptr.h"

namespace {

// Taken once per process; every thread computes the same value, so a race is harmless.
std::atomic<std::int64_t> counterFrequency{0};

std::int64_t CounterFrequency() {
  std::int64_t frequency = counterFrequency.load(std::memory_order_relaxed);
  if (frequency == 0) {
    LARGE_INTEGER value;
    // The fallback of 1 keeps the later division by the frequency defined.
    frequency = QueryPerformanceFrequency(&value) && value.QuadPart > 0 ? value.QuadPart : 1;
    counterFrequency.store(frequency, std::memory_order_relaxed);
  }
  return frequency;
}

std::uint64_t CounterNow() {
  LARGE_INTEGER value;
  QueryPerformanceCounter(&value);
  return static_cast<std::uint64_t>(value.QuadPart);
}

}  // namespace

// The first null ends the list, so real parameters must come before it.
void CMethodTrace::TakeParameters(std::initializer_list<CTraceParameter*> parameters) {
  for (CTraceParameter* parameter : parameters) {
    if (parameter == nullptr) break;
    if (count_ < kMaxParameters) {
      parameters_[count_++] = parameter;
    } else {
      delete parameter;  // owned like the others; never traced
    }
  }
}

void CMethodTrace::Begin(const char* interfaceName, const char* methodName) {
  // Set before anything is written, so End attempts the exit record even when the entry record
  // threw.
  active_ = true;
  try {
    interfaceName_ = interfaceName ? interfaceName : "";
    methodName_ = methodName ? methodName : "";
    WriteEntryRecord();
  } catch (...) {
    // Tracing never makes the traced call fail.
  }
}

void CMethodTrace::End() {
  bool ok = true;
  try {
    // An inactive trace leaves `ok` true, so a pending close is still carried out. A failed record
    // or save skips it.
    if (active_) ok = SUCCEEDED(WriteExitRecord()) && SUCCEEDED(writer_->SaveIfDue());
  } catch (...) {
    ok = false;
  }
  // The close that Close (or a failed Initialize) asked for, after this call's record.
  if (ok && writer_->IsClosePendingForThisThread()) CloseAsAsked(writer_);
}

void CMethodTrace::CloseAsAsked(CTraceWriter* writer) {
  try {
    writer->Close();
  } catch (...) {
  }
}

// Leaves count_ and the pointers as they are, so it must run only once, after the last record.
void CMethodTrace::FreeParameters() {
  for (std::int32_t i = 0; i < count_; ++i) delete parameters_[i];
}

HRESULT CMethodTrace::WriteParameters(bool entry) {
  // A failed call may not have set its outputs; the flag tells each parameter whether they can be
  // relied on.
  const bool outputsSet = entry || result_ == nullptr || SUCCEEDED(*result_);
  for (std::int32_t i = 0; i < count_; ++i) {
    const std::int32_t direction = parameters_[i]->GetDirection();
    // A direction that is neither kIn nor kOut passes both tests and is written on entry and on
    // exit.
    const bool wanted = entry ? direction != CTraceParameter::kOut : direction != CTraceParameter::kIn;
    if (!wanted) continue;
    writer_->BeginElement("Parameter", true);
    parameters_[i]->WriteParameter(*writer_, outputsSet);
    writer_->EndElement(true);
  }
  return S_OK;
}

HRESULT CMethodTrace::WriteEntryRecord() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  writer_->BeginElement("Method", true);
  writer_->WriteAttribute("Name", methodName_);
  writer_->WriteAttribute("Interface", interfaceName_);
  writer_->WriteAttribute("StartTime", FormatStartTime(TraceClock{now.wYear, now.wMonth, now.wDay, now.wHour,
                                                                  now.wMinute, now.wSecond,
                                                                  now.wMilliseconds}));
  writer_->WriteAttribute("Thread", std::to_string(GetCurrentThreadId()));
  // Read after the attributes above, so writing them is not timed; writing the input parameters
  // is.
  entryCounter_ = CounterNow();
  writer_->WriteAttribute("Timestamp", std::to_string(entryCounter_));
  return WriteParameters(true);
}

void CMethodTrace::WriteResult() {
  // With no result pointer the record shows E_POINTER.
  const HRESULT hr = result_ ? *result_ : E_POINTER;
  writer_->BeginElement("HRESULT", true);
  writer_->WriteAttribute("Value", FormatHresult(static_cast<std::uint32_t>(hr)));
  if (FAILED(hr)) {
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.Out()) == S_OK && info) {
      ComBstr description;
      if (SUCCEEDED(info->GetDescription(description.Out())) && description.Get()) {
        writer_->WriteAttribute("Message", Utf16ToUtf8(reinterpret_cast<const char16_t*>(description.Get()),
                                                       description.Length()));
      }
      // Reading took the error information: it goes back for the caller.
      SetErrorInfo(0, info.Get());
    }
  }
  writer_->EndElement(true);
}

HRESULT CMethodTrace::WriteExitRecord() {
  const std::int64_t frequency = CounterFrequency();
  // Read before the outputs are written, to keep that work out of the measured time.
  const std::uint64_t now = CounterNow();
  WriteParameters(false);
  WriteResult();
  writer_->BeginElement("Execution", true);
  // For example, 25,000 ticks at 10,000,000 per second give 0.0025 seconds.
  const double seconds = static_cast<double>(now - entryCounter_) / static_cast<double>(frequency);
  writer_->WriteAttribute("ExecutionTime", FormatExecutionTime(seconds));
  writer_->EndElement(true);
  writer_->EndElement(true);  // Method
  // A nested call is not back at the root yet, so listeners hear once the outermost record is
  // complete.
  if (writer_->IsAtRoot()) writer_->NotifyListeners();
  return S_OK;
}
