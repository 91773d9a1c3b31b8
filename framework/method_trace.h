// The trace of one COM method call, made on the method's stack frame after its checks.
// When the session's trace file is open at construction, it writes the "Method" record's
// start (name, interface, start time, thread, time stamp, In and InOut parameters) at once
// and completes it (Out and InOut parameters, HRESULT with the error message, execution
// time) when it goes, whatever the way out. Whether it writes is decided once, at
// construction. A caller that builds the parameter records only for a traced call asks
// WillTrace first; when it answers false, the caller makes no trace and calls EndUntraced
// once the call is over, which closes the file that Close asked to close.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "framework/trace_writer.h"

class CTraceParameter;

class CMethodTrace {
 public:
  static constexpr int kMaxParameters = 25;

  // Whether a method that begins now is traced: the writer's file is open.
  static bool WillTrace(const CTraceWriter* writer) {
    return writer != nullptr && writer->GetState() == CTraceWriter::kTraceOpen;
  }
  // The end of a call found untraced by WillTrace: what the trace's destructor does for an
  // inactive trace, the close that Close (or a failed Initialize) asked for. Inline, so that
  // an untraced call costs two checks and nothing else.
  static void EndUntraced(CTraceWriter* writer) {
    if (writer != nullptr && writer->IsClosePendingForThisThread()) CloseAsAsked(writer);
  }

  // Takes ownership of the parameter records up to the first null; the first 25 are
  // traced and any further ones are freed at once. The names are copied only when the
  // trace is active. result is the method's HRESULT variable, read at the end.
  CMethodTrace(CTraceWriter* writer, const char* interfaceName, const char* methodName, HRESULT* result,
               std::initializer_list<CTraceParameter*> parameters)
      : writer_(writer), result_(result) {
    TakeParameters(parameters);
    if (WillTrace(writer_)) Begin(interfaceName, methodName);
  }
  virtual ~CMethodTrace() {
    if (active_ || (writer_ != nullptr && writer_->IsClosePendingForThisThread())) End();
    FreeParameters();
  }
  CMethodTrace(const CMethodTrace&) = delete;
  CMethodTrace& operator=(const CMethodTrace&) = delete;

  virtual HRESULT WriteEntryRecord();
  virtual HRESULT WriteExitRecord();

  bool IsActive() const { return active_; }

 private:
  void TakeParameters(std::initializer_list<CTraceParameter*> parameters);
  void Begin(const char* interfaceName, const char* methodName);
  void End();
  static void CloseAsAsked(CTraceWriter* writer);
  void FreeParameters();
  HRESULT WriteParameters(bool entry);
  void WriteResult();

  bool active_ = false;
  CTraceWriter* writer_;
  std::string interfaceName_;
  std::string methodName_;
  HRESULT* result_;
  CTraceParameter* parameters_[kMaxParameters];  // the first count_ are set
  std::int32_t count_ = 0;
  std::uint64_t entryCounter_ = 0;
};
