// The session's XML method trace file and its listeners.
//
// The file (UTF-8; root element "TraceRecords") holds one "Method" record per traced
// top-level COM method, with the records of COM methods called inside it nested within.
// Records are built per calling thread and appended to the file whole, under the writer's
// own lock, when the thread's outermost method completes; so the driver object and a
// channel object, which run under different locks, may trace at the same time without
// their records interleaving. Listeners are called outside that lock.
//
// Nothing here throws to its caller: a trace path never makes a traced call fail.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "framework/portable/trace_record_builder.h"
#include "framework/trace_listener_list.h"
#include "platform/com_support/critical_section.h"

class CTraceWriter {
 public:
  enum : std::int32_t { kTraceOpen = 0, kTraceNotOpen = 1, kTraceStopped = 2 };
  // Open's result for a file path longer than the system allows; nothing is created.
  static constexpr HRESULT kPathTooLong = HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);

  CTraceWriter();
  // Ends the root element of a file still open (so it stays well-formed), closes it and
  // releases the listeners.
  ~CTraceWriter();
  CTraceWriter(const CTraceWriter&) = delete;
  CTraceWriter& operator=(const CTraceWriter&) = delete;

  // --- Settings (DriverSetup keys; narrow texts in the ANSI code page) ------------------
  std::int32_t GetState() const { return state_.load(std::memory_order_acquire); }
  void SetState(std::int32_t state) { state_.store(state, std::memory_order_release); }
  bool GetTrace() const { return trace_; }
  void SetTrace(bool trace) { trace_ = trace; }
  void SetTraceName(const std::string& name);
  void SetTransform(const std::string& transform);
  void SetTraceSizeMax(std::int32_t size) { traceSizeMax_ = size; }
  std::int32_t GetTraceSizeMax() const { return traceSizeMax_; }
  void SetTraceArray(bool traceArray) { traceArray_ = traceArray; }
  bool GetTraceArray() const { return traceArray_; }
  void SetTraceArraySizeMax(std::int32_t size) { traceArraySizeMax_ = size; }
  std::int32_t GetTraceArraySizeMax() const { return traceArraySizeMax_; }
  void SetTraceSaveInterval(std::int32_t minutes) { traceSaveInterval_ = minutes; }
  std::int32_t GetTraceSaveInterval() const { return traceSaveInterval_; }
  void SetBaseName(const std::string& name);
  std::wstring GetBaseName() const;
  DWORD GetProcessId() const { return processId_; }

  // Set by Close (and by a failed Initialize): the file is closed when the method trace of
  // that call, on the thread that set it, has finished its record.
  void SetClosePending(bool pending);
  bool GetClosePending() const { return closePending_; }
  bool IsClosePendingForThisThread() const {
    return closePending_.load(std::memory_order_acquire) && closePendingThread_ == GetCurrentThreadId();
  }

  // --- The file ------------------------------------------------------------------------
  // Opens a new trace file (replacing one of the same name): 0x8000FFFF when already open;
  // kPathTooLong; the system error when it cannot be created. A file left open by a stopped
  // or switched-off trace is closed properly first.
  HRESULT Open();
  // Ends the root element and closes the file (when open); then not open, close pending off.
  HRESULT Close();
  // The path Open would use now.
  std::wstring GetTraceFileName() const;
  // The stylesheet's path for a bare file name: under the IVI root's Components folder,
  // in the folder of this module's company when it exists, else in "Tessaly Works".
  std::wstring GetStylesheetPath(const std::wstring& fileName) const;
  HRESULT CreateTraceFile(const std::wstring& path);
  // The transform as resolved when the file was created (the setting until then).
  std::wstring GetTransform() const;
  // Flushes and checks the size when a save is due; stops the trace when it is too large.
  HRESULT SaveIfDue();

  // --- Records of the calling thread (the method trace's element primitives) ----------
  HRESULT BeginElement(std::string_view name, bool toListeners);
  // The value is UTF-8 and is escaped here.
  HRESULT WriteAttribute(std::string_view name, std::string_view value);
  HRESULT EndElement(bool toListeners);
  // Drops the thread's newest element unwritten; nothing when none is open.
  void PopElement();
  // True when the calling thread has no element open (only the root is).
  bool IsAtRoot() const;

  // --- Listeners -----------------------------------------------------------------------
  HRESULT AddCategoryListeners();
  bool AddListener(REFCLSID clsid);
  void ReleaseListeners();
  std::size_t GetListenerCount() const;
  // Sends the calling thread's completed record to the listeners, outside the lock.
  void NotifyListeners();
  void FireTraceEvent(std::int32_t kind, const std::string& utf8Text);

 private:
  struct ThreadRecord {
    TraceRecordBuilder builder{1};
    std::uint64_t generation = 0;
  };
  ThreadRecord& RecordOfThisThread();
  void CommitIfComplete(DWORD thread, ThreadRecord& record);
  void WriteToFile(const std::string& text);
  HRESULT CloseFileLocked();
  std::wstring ResolveTransform() const;

  mutable CriticalSection lock_;
  // Guarded by lock_:
  std::wstring traceName_;
  std::wstring baseName_;
  std::wstring transform_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::uint64_t fileGeneration_ = 0;  // records begun for another file are dropped
  std::int64_t lastSave_ = 0;
  TraceRecordBuilder root_{0};
  std::unordered_map<DWORD, ThreadRecord> records_;
  TraceListenerList listeners_;

  const DWORD processId_;
  std::atomic<std::int32_t> state_{kTraceNotOpen};
  std::atomic<bool> closePending_{false};
  std::atomic<DWORD> closePendingThread_{0};
  std::atomic<bool> trace_{false};
  std::atomic<std::int32_t> traceSizeMax_{1000000};
  std::atomic<bool> traceArray_{false};
  std::atomic<std::int32_t> traceArraySizeMax_{10};
  std::atomic<std::int32_t> traceSaveInterval_{1};
};
