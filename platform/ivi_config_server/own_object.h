// How a collection knows an object of the stand-in's own classes: each creatable class
// answers QueryInterface for a private identifier of its own with the object itself. No
// other server, and no proxy of another apartment, answers it, so Add takes only objects
// made here, whose data the store can read and write.
#pragma once

#include <windows.h>

#include "platform/com_support/com_ptr.h"

// The object behind `unknown` when it is an Object (a new reference); null otherwise.
template <class Object>
ComPtr<Object> OwnObject(IUnknown* unknown) {
  void* self = nullptr;
  if (unknown == nullptr || FAILED(unknown->QueryInterface(Object::kSelf, &self)) || self == nullptr) {
    return ComPtr<Object>();
  }
  return ComPtr<Object>::Adopt(static_cast<Object*>(self));
}

// A class's answer to its private identifier, for DualObject::Self.
#define STANDIN_OWN_OBJECT(Class)                          \
 public:                                                   \
  static const IID kSelf;                                  \
                                                           \
 protected:                                                \
  void* Self(REFIID iid) override {                        \
    return IsEqualIID(iid, kSelf) ? static_cast<Class*>(this) : nullptr; \
  }                                                        \
                                                           \
 public:
