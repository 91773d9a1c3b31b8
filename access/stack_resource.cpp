// Caller-owned lists of transport resources ("host slot", "host port slot").
#include <cstring>
#include <new>

#include "access/stack.h"

namespace {

// Takes r out of its list from any position. A missing neighbour means r was at that end, so the
// list's own first or last pointer is updated instead. A resource that is in no list is left
// alone, so callers need not check first.
void Unlink(StackResource* r) {
  StackResourceList* list = r->list;
  if (list == nullptr) return;
  (r->prev ? r->prev->next : list->first) = r->next;
  (r->next ? r->next->prev : list->last) = r->prev;
  r->prev = r->next = nullptr;
  r->list = nullptr;
}

// Expects r to be in no list, because its links are overwritten without detaching it from old
// neighbours.
void Append(StackResource* r, StackResourceList* list) {
  r->list = list;
  r->prev = list->last;
  r->next = nullptr;
  (list->last ? list->last->next : list->first) = r;
  list->last = r;
}

}  // namespace

std::int32_t StackInitList(StackResourceList* list) {
  if (list == nullptr) return StackErrInvalidSession;
  list->first = list->last = nullptr;
  return 0;
}

StackResource* StackNewResource(StackResourceList* list, const char* text) {
  if (list == nullptr || text == nullptr) return nullptr;
  const std::size_t length = std::strlen(text);
  // The name must keep room for its terminator, so the longest text accepted is StackNameCapacity
  // - 1 characters; longer ones are refused, not cut.
  if (length >= static_cast<std::size_t>(StackNameCapacity)) return nullptr;
  auto* r = new (std::nothrow) StackResource();
  if (r == nullptr) return nullptr;
  std::memcpy(r->name, text, length + 1);
  Append(r, list);
  return r;
}

std::int32_t StackMoveResource(StackResource* resource, StackResourceList* list) {
  if (resource == nullptr || list == nullptr) return StackErrInvalidSession;
  // Unlinking first also covers a resource that is already in this list: it simply moves to the
  // end.
  Unlink(resource);
  Append(resource, list);
  return 0;
}

std::int32_t StackFreeResource(StackResource* resource) {
  if (resource == nullptr) return StackErrInvalidSession;
  Unlink(resource);
  delete resource;
  return 0;
}

std::int32_t StackFreeResourceList(StackResourceList* list) {
  if (list == nullptr) return StackErrInvalidSession;
  std::int32_t freed = 0;
  // Each call unlinks the head before deleting it, so list->first moves on by itself and ends up
  // null, leaving an empty list that can be used again.
  while (list->first != nullptr) {
    StackFreeResource(list->first);
    ++freed;
  }
  return freed;
}

StackResource* StackFirstResource(StackResourceList* list) { return list ? list->first : nullptr; }
StackResource* StackNextResource(StackResource* resource) { return resource ? resource->next : nullptr; }
StackResource* StackLastResource(StackResourceList* list) { return list ? list->last : nullptr; }
StackResource* StackPrevResource(StackResource* resource) { return resource ? resource->prev : nullptr; }

StackResource* StackFindResourceByIndex(StackResourceList* list, std::int32_t index) {
  if (list == nullptr || index < 0) return nullptr;
  for (StackResource* r = list->first; r != nullptr; r = r->next) {
    if (r->index == index) return r;
  }
  return nullptr;
}

// Matches any part of the name and returns the first hit in list order, so "box 1" also finds "box
// 12" if that comes earlier.
StackResource* StackFindResourceByName(StackResourceList* list, const char* text) {
  if (list == nullptr || text == nullptr || std::strlen(text) >= static_cast<std::size_t>(StackNameCapacity)) {
    return nullptr;
  }
  for (StackResource* r = list->first; r != nullptr; r = r->next) {
    if (std::strstr(r->name, text) != nullptr) return r;
  }
  return nullptr;
}

// A spare of 0 counts as no key and finds nothing, even if a resource holds 0.
StackResource* StackFindResourceBySpare(StackResourceList* list, std::int32_t spare) {
  if (list == nullptr || spare == 0) return nullptr;
  for (StackResource* r = list->first; r != nullptr; r = r->next) {
    if (r->spare == spare) return r;
  }
  return nullptr;
}
