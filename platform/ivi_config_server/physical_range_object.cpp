/*
 * Defines the range's private identifier and expands the property tables into accessors that go
 * through the locked field helpers of item_fields.cpp.
 */
#include "platform/ivi_config_server/physical_range_object.h"

#include "platform/ivi_config_server/item_fields.h"

// {6B1F3E70-2D0A-4F67-9C1B-7E5A0D94C3B1}
const IID PhysicalRangeObject::kSelf = {0x6b1f3e70, 0x2d0a, 0x4f67, {0x9c, 0x1b, 0x7e, 0x5a, 0x0d, 0x94, 0xc3, 0xb1}};

PHYSICAL_RANGE_TEXT_PROPERTIES(STANDIN_DEFINE_TEXT_PROPERTY, PhysicalRangeObject)
PHYSICAL_RANGE_NUMBER_PROPERTIES(STANDIN_DEFINE_NUMBER_PROPERTY, PhysicalRangeObject)
