// A read/write property binding: an object with one virtual get and one virtual
// put operation. Reading and writing dispatch through the object's virtual table.
#pragma once

#include <cstdint>

#include "instrument/read_only_property.h"

// SetArg is how the setter takes its value (Value itself for numbers and flags,
// const std::string& for texts).
template <class Owner, class Value, class SetArg = Value>
class ReadWriteProperty : public ReadOnlyProperty<Owner, Value> {
 public:
  using Getter = typename ReadOnlyProperty<Owner, Value>::Getter;
  using Setter = std::int32_t (Owner::*)(SetArg);

  ReadWriteProperty() = default;
  ReadWriteProperty(Owner* object, Getter getter, Setter setter)
      : ReadOnlyProperty<Owner, Value>(object, getter), setter_(setter) {}

  bool IsBound() const { return ReadOnlyProperty<Owner, Value>::IsBound() && setter_ != nullptr; }

  // Returns the setter's status (a warning of the card stays visible); errors throw.
  std::int32_t Set(SetArg value) const {
    if (!IsBound()) ThrowUnboundProperty();
    return (this->object_->*setter_)(value);
  }

 private:
  Setter setter_ = nullptr;
};
