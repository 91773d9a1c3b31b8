// A thread of its own in an apartment of the test's choice, running the jobs a test
// hands it. Objects a job makes there live in that apartment, so that another
// apartment reaches them only through proxies, as in a program whose UI thread owns
// the driver while worker threads use it.
#pragma once

#include <windows.h>

#include <functional>
#include <mutex>
#include <thread>

namespace qorb::test {

enum class Apartment { kMultithreaded, kSingleThreaded };

const char* ApartmentName(Apartment apartment);

class ApartmentThread {
 public:
  explicit ApartmentThread(Apartment apartment);
  // Ends the thread after the job in progress, if any; a thread that does not end
  // within a minute ends the program, as a failure, rather than hang the run.
  ~ApartmentThread();
  ApartmentThread(const ApartmentThread&) = delete;
  ApartmentThread& operator=(const ApartmentThread&) = delete;

  // Runs the job on the thread and waits for it to end, at most a minute; false when
  // it did not end in time or the thread could not join its apartment. Between jobs
  // a single-threaded apartment's thread goes on dispatching its messages, which is
  // how calls from other apartments reach the objects that live there.
  bool Run(const std::function<void()>& job);

 private:
  void Main(Apartment apartment);
  // Waits for the thread's own event, dispatching messages meanwhile.
  void WaitForWork();

  HANDLE work_ = nullptr;  // auto-reset: a job or the end is waiting
  HANDLE done_ = nullptr;  // auto-reset: the job ended
  HANDLE ended_ = nullptr;  // manual reset: the thread left its apartment
  std::mutex lock_;
  std::function<void()> job_;
  bool stop_ = false;
  bool joined_ = false;
  std::thread thread_;
};

}  // namespace qorb::test
