// The session's range-check coercion records, oldest first, up to a fixed capacity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

class CoercionRecordList {
 public:
  explicit CoercionRecordList(std::int32_t capacity);

  // Keeps a record; a full list first drops its oldest one. A capacity of 0 keeps none.
  void Add(const std::string& record);
  // Takes the oldest record out; an empty text when there is none.
  std::string TakeOldest();

  std::size_t Count() const { return records_.size(); }
  std::int32_t Capacity() const { return capacity_; }

 private:
  std::int32_t capacity_;
  std::deque<std::string> records_;
};
