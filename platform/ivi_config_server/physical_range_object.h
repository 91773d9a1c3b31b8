// A physical range (class IviPhysicalRange): Name, Min, Max.
#pragma once

#include "ivi_config_server.h"
#include "platform/ivi_config_server/dual_object.h"
#include "platform/ivi_config_server/item_properties.h"
#include "platform/ivi_config_server/own_object.h"
#include "platform/ivi_config_server/portable/config_store_data.h"

// Its properties, each a field (item_properties.h).
#define PHYSICAL_RANGE_TEXT_PROPERTIES(X, Class) X(Class, Name, data_.name, kKeyName, L"A physical range's name")
#define PHYSICAL_RANGE_NUMBER_PROPERTIES(X, Class) X(Class, Min, data_.min) X(Class, Max, data_.max)

// Wraps one PhysicalRange value. A default-made range has an empty name and 0 for both bounds, so
// it needs a Name before a collection's Add accepts it.
class PhysicalRangeObject : public DualObject<IIviPhysicalRange> {
  STANDIN_OWN_OBJECT(PhysicalRangeObject)
  explicit PhysicalRangeObject(config_store::PhysicalRange data = {}) : data_(std::move(data)) {}

  PHYSICAL_RANGE_TEXT_PROPERTIES(STANDIN_DECLARE_TEXT_PROPERTY, PhysicalRangeObject)
  PHYSICAL_RANGE_NUMBER_PROPERTIES(STANDIN_DECLARE_NUMBER_PROPERTY, PhysicalRangeObject)

  // Under the store's item lock.
  const std::string& Name() const { return data_.name; }
  // The name alone is the key: two ranges named alike clash in one collection even when their
  // bounds differ.
  bool SameKey(const PhysicalRangeObject& other) const { return data_.name == other.data_.name; }
  // Refers to the live value, so copy it before the item lock is released.
  const config_store::PhysicalRange& Data() const { return data_; }

 private:
  config_store::PhysicalRange data_;
};
