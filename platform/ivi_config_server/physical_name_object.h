// A physical name (class IviPhysicalName): Name, RCName, and the physical names and ranges
// it holds. A name cannot be added inside itself (directly or deeper), so the tree it
// heads has no cycle.
#pragma once

#include "ivi_config_server.h"
#include "platform/ivi_config_server/dual_object.h"
#include "platform/ivi_config_server/item_collection_object.h"
#include "platform/ivi_config_server/item_properties.h"
#include "platform/ivi_config_server/own_object.h"
#include "platform/ivi_config_server/physical_range_object.h"
#include "platform/ivi_config_server/portable/config_store_data.h"

// Its texts, each a field (item_properties.h).
#define PHYSICAL_NAME_TEXT_PROPERTIES(X, Class)                  \
  X(Class, Name, name_, kKeyName, L"A physical name")            \
  X(Class, RCName, rcName_, kText, L"A physical name's RCName")

class PhysicalNameObject;
using PhysicalNameList = ItemList<PhysicalNameObject>;

class PhysicalNameObject : public DualObject<IIviPhysicalName> {
  STANDIN_OWN_OBJECT(PhysicalNameObject)
  PhysicalNameObject();
  // The object tree of `data` (names and ranges nested as they are there).
  static ComPtr<PhysicalNameObject> FromData(const config_store::PhysicalName& data);

  PHYSICAL_NAME_TEXT_PROPERTIES(STANDIN_DECLARE_TEXT_PROPERTY, PhysicalNameObject)
  HRESULT STDMETHODCALLTYPE get_PhysicalNames(IIviPhysicalNameCollection** out) override;
  HRESULT STDMETHODCALLTYPE get_PhysicalRanges(IIviPhysicalRangeCollection** out) override;

  // Under the store's item lock.
  const std::string& Name() const { return name_; }
  bool SameKey(const PhysicalNameObject& other) const { return name_ == other.name_; }
  config_store::PhysicalName Data() const;
  // True when `target` is this name or one it holds, at any depth.
  bool Reaches(const PhysicalNameObject* target) const;

 private:
  std::string name_;
  std::string rcName_;
  PhysicalNameList names_;
  ItemList<PhysicalRangeObject> ranges_;
};

// A collection of physical names inside `owner` (null: a software module's).
HRESULT MakePhysicalNames(const PhysicalNameList& items, PhysicalNameObject* owner, IIviPhysicalNameCollection** out);
std::vector<config_store::PhysicalName> PhysicalNamesData(const PhysicalNameList& items);
PhysicalNameList PhysicalNamesFromData(const std::vector<config_store::PhysicalName>& data);
