#include "platform/ivi_config_server/physical_range_object.h"

#include "platform/ivi_config_server/item_fields.h"

// {6B1F3E70-2D0A-4F67-9C1B-7E5A0D94C3B1}
const IID PhysicalRangeObject::kSelf = {0x6b1f3e70, 0x2d0a, 0x4f67, {0x9c, 0x1b, 0x7e, 0x5a, 0x0d, 0x94, 0xc3, 0xb1}};

HRESULT PhysicalRangeObject::get_Name(BSTR* out) { return GetItemText(data_.name, out); }
HRESULT PhysicalRangeObject::put_Name(BSTR value) {
  return PutItemText(&data_.name, value, FieldRule::kKeyName, L"A physical range's name");
}
HRESULT PhysicalRangeObject::get_Min(LONG* out) { return GetItemNumber(data_.min, out); }
HRESULT PhysicalRangeObject::put_Min(LONG value) { return PutItemNumber(&data_.min, value); }
HRESULT PhysicalRangeObject::get_Max(LONG* out) { return GetItemNumber(data_.max, out); }
HRESULT PhysicalRangeObject::put_Max(LONG value) { return PutItemNumber(&data_.max, value); }
