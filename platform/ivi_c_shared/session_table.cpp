/*
 * Maps handles to shared sessions, with one mutex over the map and the counter.
 */
#include "platform/ivi_c_shared/session_table.h"

namespace qorb::ivi_c_shared {

SessionTable& SessionTable::Instance() {
  static SessionTable table;
  return table;
}

ViSession SessionTable::Add() {
  // Allocated before the mutex is taken, so a throw here uses up no handle.
  auto session = std::make_shared<Session>();
  std::lock_guard<std::mutex> guard(mutex_);
  // After a full turn of the counter, skip VI_NULL and handles still live.
  while (next_ == VI_NULL || sessions_.count(next_)) ++next_;
  const ViSession handle = next_++;
  sessions_.emplace(handle, std::move(session));
  return handle;
}

std::shared_ptr<Session> SessionTable::Find(ViSession handle) {
  std::lock_guard<std::mutex> guard(mutex_);
  auto it = sessions_.find(handle);
  // The copied pointer shares ownership, so the session outlives a Remove that follows at once.
  return it == sessions_.end() ? nullptr : it->second;
}

std::shared_ptr<Session> SessionTable::Remove(ViSession handle) {
  std::lock_guard<std::mutex> guard(mutex_);
  auto it = sessions_.find(handle);
  if (it == sessions_.end()) return nullptr;
  // Moved out before the erase, which would otherwise drop the table's reference.
  auto session = std::move(it->second);
  sessions_.erase(it);
  return session;
}

}  // namespace qorb::ivi_c_shared
