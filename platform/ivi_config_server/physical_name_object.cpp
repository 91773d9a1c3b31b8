/*
 * Builds live trees of physical names from plain store data, turns them back into such data, and
 * hands out collections over their child lists. Each object keeps its children in shared lists, so
 * an edit made through a collection is an edit of the object. The conversion back to data and
 * Reaches recurse through those lists, which ends only because Add refuses a name that would close
 * a loop.
 */
#include "platform/ivi_config_server/physical_name_object.h"

#include "platform/ivi_config_server/item_fields.h"

// {6B1F3E72-2D0A-4F67-9C1B-7E5A0D94C3B1}
const IID PhysicalNameObject::kSelf = {0x6b1f3e72, 0x2d0a, 0x4f67, {0x9c, 0x1b, 0x7e, 0x5a, 0x0d, 0x94, 0xc3, 0xb1}};

PhysicalNameObject::PhysicalNameObject()
    : names_(NewItemList<PhysicalNameObject>()), ranges_(NewItemList<PhysicalRangeObject>()) {}

// Nothing else holds the new object yet, so its fields are filled directly, past the checks of the
// property setters.
ComPtr<PhysicalNameObject> PhysicalNameObject::FromData(const config_store::PhysicalName& data) {
  ComPtr<PhysicalNameObject> object = ComPtr<PhysicalNameObject>::Adopt(new PhysicalNameObject());
  object->name_ = data.name;
  object->rcName_ = data.rcName;
  object->names_ = PhysicalNamesFromData(data.physicalNames);
  for (const config_store::PhysicalRange& range : data.ranges) {
    object->ranges_->push_back(ComPtr<PhysicalRangeObject>::Adopt(new PhysicalRangeObject(range)));
  }
  return object;
}

PHYSICAL_NAME_TEXT_PROPERTIES(STANDIN_DEFINE_TEXT_PROPERTY, PhysicalNameObject)

HRESULT PhysicalNameObject::get_PhysicalNames(IIviPhysicalNameCollection** out) {
  return MakePhysicalNames(names_, this, out);
}

HRESULT PhysicalNameObject::get_PhysicalRanges(IIviPhysicalRangeCollection** out) {
  // Both checks are null, so Add applies only its own rules; the shared list outlives this object
  // if the collection does.
  return MakeItemCollection<IIviPhysicalRangeCollection, IIviPhysicalRange, PhysicalRangeObject>(
      out, ranges_, L"IviPhysicalRange", nullptr, nullptr);
}

config_store::PhysicalName PhysicalNameObject::Data() const {
  config_store::PhysicalName data{name_, rcName_, PhysicalNamesData(names_), {}};
  for (const ComPtr<PhysicalRangeObject>& range : *ranges_) data.ranges.push_back(range->Data());
  return data;
}

bool PhysicalNameObject::Reaches(const PhysicalNameObject* target) const {
  if (this == target) return true;
  for (const ComPtr<PhysicalNameObject>& name : *names_) {
    if (name->Reaches(target)) return true;
  }
  return false;
}

HRESULT MakePhysicalNames(const PhysicalNameList& items, PhysicalNameObject* owner, IIviPhysicalNameCollection** out) {
  // The collection keeps its owner alive (the owner does not hold the collection).
  const ComPtr<PhysicalNameObject> keep(owner);
  auto beforeAdd = [keep](PhysicalNameObject* item) {
    // With A holding B, adding A to B's names asks whether A reaches B; it does, so the add is
    // refused. With a null owner no loop can close through it, and the test is skipped.
    if (keep && item->Reaches(keep.Get())) {
      return StoreError(E_INVALIDARG, L"A physical name cannot hold itself or a name that holds it.");
    }
    return S_OK;
  };
  return MakeItemCollection<IIviPhysicalNameCollection, IIviPhysicalName, PhysicalNameObject>(
      out, items, L"IviPhysicalName", std::move(beforeAdd), nullptr);
}

std::vector<config_store::PhysicalName> PhysicalNamesData(const PhysicalNameList& items) {
  std::vector<config_store::PhysicalName> data;
  for (const ComPtr<PhysicalNameObject>& item : *items) data.push_back(item->Data());
  return data;
}

PhysicalNameList PhysicalNamesFromData(const std::vector<config_store::PhysicalName>& data) {
  PhysicalNameList list = NewItemList<PhysicalNameObject>();
  for (const config_store::PhysicalName& name : data) list->push_back(PhysicalNameObject::FromData(name));
  return list;
}
