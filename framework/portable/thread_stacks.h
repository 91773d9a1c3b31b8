// One stack per thread, kept in one container: each thread sees and removes only its own
// entries. The container has no lock of its own; its owner guards every call.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

template <class T>
class ThreadStacks {
 public:
  using ThreadId = std::uint32_t;

  void Push(ThreadId thread, T entry) { stacks_[thread].push_back(entry); }

  // Removes the thread's innermost entry; false when the thread has none.
  bool Pop(ThreadId thread) {
    auto it = stacks_.find(thread);
    if (it == stacks_.end()) return false;
    it->second.pop_back();
    // A thread that left its outermost entry keeps no storage behind.
    if (it->second.empty()) stacks_.erase(it);
    return true;
  }

  // The thread's innermost entry; false when the thread has none.
  bool Top(ThreadId thread, T* entry) const {
    auto it = stacks_.find(thread);
    if (it == stacks_.end()) return false;
    *entry = it->second.back();
    return true;
  }

  std::size_t Depth(ThreadId thread) const {
    auto it = stacks_.find(thread);
    return it == stacks_.end() ? 0 : it->second.size();
  }
  std::size_t ThreadCount() const { return stacks_.size(); }

 private:
  // Only threads with at least one entry are present, so no vector here is empty.
  std::map<ThreadId, std::vector<T>> stacks_;
};
