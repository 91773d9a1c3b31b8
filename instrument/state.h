// The abstract base of a session's settings cache: the connected mark, which is the
// layer's initialized state, and the session lock that keeps one operation's
// request and reply together when callers share a session across threads.
#pragma once

#include <cstdint>
#include <mutex>

#include "instrument/session_mutex.h"

class State {
 public:
  State() = default;
  virtual ~State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // 0 when connected, else 0x8004701D; records nothing.
  virtual std::int32_t CheckConnected() const;
  virtual void SetConnected(bool value) { connected = value; }
  virtual std::int32_t GetModuleType() const = 0;
  // Initialize passes this as the default-slot flag of the option parse.
  virtual bool AllowDefaultSlot() const { return false; }

  // Held for a whole operation, from its log line to its status check.
  // Recursive, because Initialize runs Reset with it held.
  std::recursive_mutex& SessionLock() { return sessionLock; }

  bool connected = false;

 private:
  SessionMutex sessionLock;
};
