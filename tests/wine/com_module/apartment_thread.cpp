/*
 * Runs jobs on a dedicated thread that has joined a COM apartment. Run stores the job under the
 * lock, signals work_ and waits on done_; the loop in Main takes the job, runs it and signals
 * back, dispatching window messages while it waits. The destructor sets stop_, wakes the loop
 * through the same event and waits for ended_ before joining.
 */
#include "tests/wine/com_module/apartment_thread.h"

#include <objbase.h>

#include <cstdio>
#include <cstdlib>

namespace qorb::test {

namespace {

constexpr DWORD kJobDeadlineMs = 60000;
// The idle thread looks for the end this often even when nobody signals it.
constexpr DWORD kIdleTickMs = 250;

void DispatchPendingMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

const char* ApartmentName(Apartment apartment) {
  return apartment == Apartment::kMultithreaded ? "Mta" : "Sta";
}

// thread_ is declared last, so the events and flags exist before Main can use them.
ApartmentThread::ApartmentThread(Apartment apartment)
    : work_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      done_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      ended_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      thread_([this, apartment] { Main(apartment); }) {}

ApartmentThread::~ApartmentThread() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stop_ = true;
  }
  SetEvent(work_);
  if (WaitForSingleObject(ended_, kJobDeadlineMs) != WAIT_OBJECT_0) {
    std::fputs("an apartment thread did not end within a minute\n", stderr);
    std::abort();
  }
  thread_.join();
  for (HANDLE event : {work_, done_, ended_}) CloseHandle(event);
}

bool ApartmentThread::Run(const std::function<void()>& job) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    job_ = job;
  }
  SetEvent(work_);
  const bool ended = WaitForSingleObject(done_, kJobDeadlineMs) == WAIT_OBJECT_0;
  std::lock_guard<std::mutex> guard(lock_);
  return ended && joined_;
}

void ApartmentThread::Main(Apartment apartment) {
  const HRESULT started = CoInitializeEx(
      nullptr, apartment == Apartment::kMultithreaded ? COINIT_MULTITHREADED : COINIT_APARTMENTTHREADED);
  {
    std::lock_guard<std::mutex> guard(lock_);
    joined_ = started == S_OK;
  }
  for (;;) {
    WaitForWork();
    std::function<void()> job;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (stop_) break;
      job.swap(job_);
    }
    if (!job) continue;
    // done_ is signalled even when the job was skipped, so Run returns false promptly instead of
    // waiting out its deadline.
    if (started == S_OK) job();
    SetEvent(done_);
  }
  if (SUCCEEDED(started)) CoUninitialize();
  SetEvent(ended_);
}

void ApartmentThread::WaitForWork() {
  for (;;) {
    // Both a message and a timeout fall through to the dispatching and the check of stop_.
    const DWORD woken = MsgWaitForMultipleObjects(1, &work_, FALSE, kIdleTickMs, QS_ALLINPUT);
    if (woken == WAIT_OBJECT_0) return;
    DispatchPendingMessages();
    std::lock_guard<std::mutex> guard(lock_);
    if (stop_) return;
  }
}

}  // namespace qorb::test
