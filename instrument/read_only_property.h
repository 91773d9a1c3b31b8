// A property binding: an object and one of its virtual get operations, so that a
// caller holding only an interface can read a value without naming the operation.
// The getter is a pointer to a virtual member, so the most derived override runs.
#pragma once

#include <cstdint>

// Throws the library's "property template not initialized" error; a binding that
// was never filled must not be read.
[[noreturn]] void ThrowUnboundProperty();

// Plain form: the getter fills an output and returns a status,
//   std::int32_t (Owner::*)(Value*).
// Keyed form (Key not void): the getter takes a key and returns the value,
//   Value (Owner::*)(Key), as the channel collection's Item and Name do.
template <class Owner, class Value, class Key = void>
class ReadOnlyProperty {
 public:
  using Getter = Value (Owner::*)(Key);

  ReadOnlyProperty() = default;
  ReadOnlyProperty(Owner* object, Getter getter) : object_(object), getter_(getter) {}

  bool IsBound() const { return object_ != nullptr && getter_ != nullptr; }

  Value Get(Key key) const {
    if (!IsBound()) ThrowUnboundProperty();
    return (object_->*getter_)(key);
  }

 private:
  Owner* object_ = nullptr;
  Getter getter_ = nullptr;
};

template <class Owner, class Value>
class ReadOnlyProperty<Owner, Value, void> {
 public:
  using Getter = std::int32_t (Owner::*)(Value*);

  ReadOnlyProperty() = default;
  ReadOnlyProperty(Owner* object, Getter getter) : object_(object), getter_(getter) {}

  bool IsBound() const { return object_ != nullptr && getter_ != nullptr; }

  // A failing getter throws QORBException from its status check; the value is
  // handed back only when it returns.
  Value Get() const {
    if (!IsBound()) ThrowUnboundProperty();
    Value value{};
    (object_->*getter_)(&value);
    return value;
  }

 protected:
  Owner* object_ = nullptr;
  Getter getter_ = nullptr;
};
