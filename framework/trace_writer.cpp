/*
 * Collects trace elements per thread and appends each finished record to one XML file.
 * BeginElement, WriteAttribute and EndElement work on the calling thread's entry in records_; when
 * its outermost element ends, CommitIfComplete writes the text as a child of root_, which
 * CreateTraceFile begins and CloseFileLocked ends. lock_ guards the file, names, records and
 * listeners, while the state and the numeric settings are atomics. Listener text goes separately:
 * NotifyListeners takes it from the same entry, so it has to run after the record's last
 * EndElement.
 */
#include "framework/trace_writer.h"

#include <ctime>
#include <vector>

#include "framework/portable/trace_file_rules.h"
#include "framework/portable/xml_text.h"
#include "platform/com_support/com_strings.h"

namespace {

constexpr char kRootElement[] = "TraceRecords";
constexpr char kDeclaration[] = "<?xml version=\"1.0\"?>\r\n";

std::string WideToUtf8(const std::wstring& text) {
  return Utf16ToUtf8(reinterpret_cast<const char16_t*>(text.data()), text.size());
}

std::wstring CurrentFolder() {
  std::vector<wchar_t> buffer(MAX_PATH);
  // A buffer that is too small makes the call return the size needed, terminator included; on
  // success it returns the length without it. The loop repeats because another thread may switch
  // to a longer folder between two calls.
  for (;;) {
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return std::wstring();
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(length + 1);
  }
}

TraceClock LocalClock() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return TraceClock{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Asks for the size first, then fills the buffer. The path comes back as given when either call
// fails, or when the result no longer fits because the current folder changed in between.
std::wstring FullPath(const std::wstring& path) {
  const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return path;
  std::vector<wchar_t> buffer(length);
  const DWORD written = GetFullPathNameW(path.c_str(), length, buffer.data(), nullptr);
  return written == 0 || written >= length ? path : std::wstring(buffer.data(), written);
}

}  // namespace

CTraceWriter::CTraceWriter() : processId_(GetCurrentProcessId()) {}

CTraceWriter::~CTraceWriter() {
  // An exception leaving a destructor would end the process, so a failure while closing is dropped
  // and the listeners are still released.
  try {
    Close();
  } catch (...) {
  }
  ReleaseListeners();
}

void CTraceWriter::SetTraceName(const std::string& name) {
  // The conversion runs before the lock is taken, and the swap leaves the old text in the local,
  // which is freed after the lock is released. The other two text setters work the same way.
  std::wstring wide = NarrowToWide(name, CP_ACP);
  CriticalSectionLock hold(lock_);
  traceName_.swap(wide);
}

void CTraceWriter::SetTransform(const std::string& transform) {
  std::wstring wide = NarrowToWide(transform, CP_ACP);
  CriticalSectionLock hold(lock_);
  transform_.swap(wide);
}

void CTraceWriter::SetBaseName(const std::string& name) {
  std::wstring wide = NarrowToWide(name, CP_ACP);
  CriticalSectionLock hold(lock_);
  baseName_.swap(wide);
}

std::wstring CTraceWriter::GetBaseName() const {
  CriticalSectionLock hold(lock_);
  return baseName_;
}

std::wstring CTraceWriter::GetTransform() const {
  CriticalSectionLock hold(lock_);
  return transform_;
}

void CTraceWriter::SetClosePending(bool pending) {
  // The thread id is stored before the flag. IsClosePendingForThisThread reads the flag first, so
  // a thread that sees it set also sees the id that belongs to it.
  closePendingThread_ = pending ? GetCurrentThreadId() : 0;
  closePending_ = pending;
}

// --- The file ------------------------------------------------------------------------------

std::wstring CTraceWriter::GetTraceFileName() const {
  std::wstring traceName, baseName;
  {
    CriticalSectionLock hold(lock_);
    traceName = traceName_;
    baseName = baseName_;
  }
  return TraceFilePath(traceName, baseName, CurrentFolder(), LocalClock());
}

HRESULT CTraceWriter::Open() {
  try {
    if (GetState() == kTraceOpen) return E_UNEXPECTED;
    const std::wstring path = GetTraceFileName();
    // The path is refused whole rather than cut: a cut path would name another file.
    if (path.size() >= MAX_PATH) return kPathTooLong;
    const HRESULT hr = CreateTraceFile(path);
    // The state becomes open only once the file exists, so a failed creation never lets the trace
    // count as open.
    if (SUCCEEDED(hr)) SetState(kTraceOpen);
    return hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

std::wstring CTraceWriter::ResolveTransform() const {
  std::wstring transform;
  {
    CriticalSectionLock hold(lock_);
    transform = transform_;
  }
  // An empty setting means trace.xslt in the stylesheet folder, a bare file name is looked for in
  // that same folder, and a name with a folder part is used as it stands.
  if (transform.empty()) return GetStylesheetPath(L"trace.xslt");
  if (!HasFolderPart(transform)) return GetStylesheetPath(transform);
  return transform;
}

HRESULT CTraceWriter::CreateTraceFile(const std::wstring& path) {
  // Resolved before the lock below is taken, so the registry and disk lookups do not hold up
  // threads that are writing records.
  const std::wstring stylesheet = ResolveTransform();
  std::string head = kDeclaration;
  // Without the stylesheet on disk the processing instruction is left out, and the file is still
  // created.
  if (FileExists(stylesheet)) {
    head += "<?xml-stylesheet type=\"text/xsl\" href=\"";
    AppendXmlAttributeValue(head, FileUriFromPath(WideToUtf8(FullPath(stylesheet))));
    head += "\"?>\r\n";
  }
  CriticalSectionLock hold(lock_);
  // The earlier file must be closed before the new one is created: its handle shares only reading,
  // so creating a file of the same name would fail while it is open.
  CloseFileLocked();
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  file_ = file;
  // The number moves on at each creation and each close. Starting from 0, a first file gets 1, its
  // close gives 2 and the next file gets 3; a record begun under 1 or 2 then no longer matches and
  // stays out of the third.
  ++fileGeneration_;
  transform_ = stylesheet;
  root_ = TraceRecordBuilder(0);
  root_.BeginElement(kRootElement, false);
  WriteToFile(head + root_.TakeText());
  return S_OK;
}

void CTraceWriter::WriteToFile(const std::string& text) {
  if (file_ == INVALID_HANDLE_VALUE || text.empty()) return;
  DWORD written = 0;
  // A failed write is ignored: tracing never makes a traced call fail.
  WriteFile(file_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// The caller must hold lock_. Calling it with no file open does nothing, which lets
// CreateTraceFile and Close call it unconditionally.
HRESULT CTraceWriter::CloseFileLocked() {
  if (file_ == INVALID_HANDLE_VALUE) return S_OK;
  root_.EndElement(false);
  WriteToFile(root_.TakeText());
  CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  ++fileGeneration_;
  return S_OK;
}

// Succeeds also when no file is open. Records still in progress are not waited for; the changed
// generation keeps them out of a later file.
HRESULT CTraceWriter::Close() {
  {
    CriticalSectionLock hold(lock_);
    CloseFileLocked();
  }
  SetClosePending(false);
  SetState(kTraceNotOpen);
  return S_OK;
}

HRESULT CTraceWriter::SaveIfDue() {
  CriticalSectionLock hold(lock_);
  if (file_ == INVALID_HANDLE_VALUE) return S_OK;
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  // The size is checked only when a save is due, so between two saves the file can grow past
  // traceSizeMax_.
  if (!IsSaveDue(now, lastSave_, traceSaveInterval_)) return S_OK;
  if (!FlushFileBuffers(file_)) {
    const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
    // The time is noted after a failed flush too, so the next attempt is timed from this one
    // instead of following at once.
    lastSave_ = now;
    return hr;
  }
  LARGE_INTEGER size;
  HRESULT hr = S_OK;
  if (!GetFileSizeEx(file_, &size)) {
    hr = HRESULT_FROM_WIN32(GetLastError());
  } else if (ExceedsSizeMax(static_cast<std::uint64_t>(size.QuadPart), traceSizeMax_)) {
    // No further record begins; those in progress complete; the file stays open until Close.
    std::int32_t open = kTraceOpen;
    // Only an open trace becomes stopped; the exchange leaves a state that another thread has
    // meanwhile set to not open.
    state_.compare_exchange_strong(open, kTraceStopped);
  }
  lastSave_ = now;
  return hr;
}

// --- Records -------------------------------------------------------------------------------

CTraceWriter::ThreadRecord& CTraceWriter::RecordOfThisThread() {
  auto found = records_.find(GetCurrentThreadId());
  if (found != records_.end()) return found->second;
  ThreadRecord& record = records_[GetCurrentThreadId()];
  record.builder.SetListening(!listeners_.Empty());
  record.generation = fileGeneration_;
  return record;
}

void CTraceWriter::CommitIfComplete(DWORD thread, ThreadRecord& record) {
  if (record.builder.OpenElements() != 0) return;
  std::string text = record.builder.TakeText();
  if (record.generation == fileGeneration_ && file_ != INVALID_HANDLE_VALUE) {
    // The root's own pending text goes out in the same write as the record, ahead of it.
    root_.PrepareForChild(false);
    WriteToFile(root_.TakeText() + text);
  }
  // A record with listeners stays in the map until NotifyListeners has taken its text. Otherwise
  // this erase destroys the record, so the caller must not use its reference afterwards.
  if (!record.builder.IsListening()) records_.erase(thread);
}

// This is the only call that creates a thread's entry; attributes and ends that arrive without one
// are ignored. Exceptions are swallowed, so running out of memory costs trace text and not the
// traced call.
HRESULT CTraceWriter::BeginElement(std::string_view name, bool toListeners) {
  try {
    CriticalSectionLock hold(lock_);
    RecordOfThisThread().builder.BeginElement(name, toListeners);
  } catch (...) {
  }
  return S_OK;
}

HRESULT CTraceWriter::WriteAttribute(std::string_view name, std::string_view value) {
  try {
    CriticalSectionLock hold(lock_);
    auto found = records_.find(GetCurrentThreadId());
    if (found != records_.end()) found->second.builder.WriteAttribute(name, value);
  } catch (...) {
  }
  return S_OK;
}

HRESULT CTraceWriter::EndElement(bool toListeners) {
  try {
    CriticalSectionLock hold(lock_);
    const DWORD thread = GetCurrentThreadId();
    auto found = records_.find(thread);
    if (found == records_.end()) return S_OK;
    found->second.builder.EndElement(toListeners);
    CommitIfComplete(thread, found->second);
  } catch (...) {
  }
  return S_OK;
}

void CTraceWriter::PopElement() {
  CriticalSectionLock hold(lock_);
  auto found = records_.find(GetCurrentThreadId());
  if (found != records_.end()) found->second.builder.PopElement();
}

bool CTraceWriter::IsAtRoot() const {
  CriticalSectionLock hold(lock_);
  auto found = records_.find(GetCurrentThreadId());
  // An entry with nothing open also counts as being at the root, since a finished record may still
  // wait for NotifyListeners.
  return found == records_.end() || found->second.builder.OpenElements() == 0;
}

// --- Listeners -----------------------------------------------------------------------------

HRESULT CTraceWriter::AddCategoryListeners() {
  try {
    CriticalSectionLock hold(lock_);
    return listeners_.AddCategoryListeners();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

bool CTraceWriter::AddListener(REFCLSID clsid) {
  try {
    CriticalSectionLock hold(lock_);
    return listeners_.AddListener(clsid);
  } catch (...) {
    return false;
  }
}

void CTraceWriter::ReleaseListeners() {
  TraceListenerList::Listeners released;
  {
    CriticalSectionLock hold(lock_);
    released = listeners_.Get();
    listeners_.Release();
  }
  // The last references go outside the lock: a listener's release may call anything.
}

std::size_t CTraceWriter::GetListenerCount() const {
  CriticalSectionLock hold(lock_);
  return listeners_.Get().size();
}

void CTraceWriter::NotifyListeners() {
  std::string text;
  TraceListenerList::Listeners listeners;
  std::wstring baseName;
  try {
    CriticalSectionLock hold(lock_);
    const DWORD thread = GetCurrentThreadId();
    auto found = records_.find(thread);
    if (found == records_.end()) return;
    text = found->second.builder.TakeListenerText();
    // The entry is removed before the checks below, so it does not linger when the listeners have
    // been released since the record began.
    if (found->second.builder.OpenElements() == 0) records_.erase(found);
    if (text.empty() || listeners_.Empty()) return;
    listeners = listeners_.Get();
    baseName = baseName_;
  } catch (...) {
    return;
  }
  // The copied list keeps the listeners alive if ReleaseListeners runs during the calls, and a
  // slow listener does not block other threads' tracing.
  TraceListenerList::Fire(listeners, processId_, baseName, 1, text);
}

void CTraceWriter::FireTraceEvent(std::int32_t kind, const std::string& utf8Text) {
  TraceListenerList::Listeners listeners;
  std::wstring baseName;
  try {
    CriticalSectionLock hold(lock_);
    listeners = listeners_.Get();
    baseName = baseName_;
  } catch (...) {
    return;
  }
  TraceListenerList::Fire(listeners, processId_, baseName, kind, utf8Text);
}
