// The session lock's type: a recursive mutex that gives back, when it is destroyed,
// what the thread library made for it.
//
// With mingw-w64's libstdc++ on winpthreads, std::recursive_mutex starts from a
// static initializer, winpthreads allocates the mutex on its first lock, and the
// standard destructor never destroys it: every session that had been used left that
// block (24 bytes) behind when it ended, so a process opening and closing sessions
// grew without bound.
#pragma once

#include <mutex>

class SessionMutex : public std::recursive_mutex {
 public:
  SessionMutex() = default;
  ~SessionMutex() {
#if defined(__MINGW32__) && defined(__GTHREAD_RECURSIVE_MUTEX_INIT)
    __gthread_recursive_mutex_destroy(native_handle());
#endif
  }
  SessionMutex(const SessionMutex&) = delete;
  SessionMutex& operator=(const SessionMutex&) = delete;
};
