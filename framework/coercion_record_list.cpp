/*
 * A bounded first-in, first-out queue of texts: new records join at the back, old ones leave from
 * the front.
 */
#include "framework/coercion_record_list.h"

#include <utility>

CoercionRecordList::CoercionRecordList(std::int32_t capacity) : capacity_(capacity) {}

void CoercionRecordList::Add(const std::string& record) {
  // At capacity 0 the loop below would call pop_front on an empty deque.
  if (capacity_ <= 0) return;
  while (records_.size() >= static_cast<std::size_t>(capacity_)) records_.pop_front();
  records_.push_back(record);
}

std::string CoercionRecordList::TakeOldest() {
  if (records_.empty()) return std::string();
  std::string oldest = std::move(records_.front());
  records_.pop_front();
  return oldest;
}
